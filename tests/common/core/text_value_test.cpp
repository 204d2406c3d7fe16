#include "QtPrint.h"
#include "TextValue.h"

#include <gtest/gtest.h>

TEST(TextValue, NotifiesOnlyRealChanges) {
    TextValue v(QStringLiteral("0"));
    int changes = 0;
    v.onChange = [&] { ++changes; };
    v.setText(QStringLiteral("0"));
    EXPECT_EQ(changes, 0);
    v.setText(QStringLiteral("07"));
    v.setText(QStringLiteral("07"));
    EXPECT_EQ(changes, 1);
    v.setNumber(7);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(v.text(), QStringLiteral("7"));
}

// The keypad's range rule resets the value from inside its own notification: the inner run sees
// the stored reset, finds nothing to change and stops, so the handler runs exactly twice.
TEST(TextValue, HandlerMayResetFromInsideItsOwnNotification) {
    TextValue v(QStringLiteral("1000"));
    std::vector<QString> seen;
    v.onChange = [&] {
        seen.push_back(v.text());
        if (v.toInt() > 3600000 || v.toInt() < 1)
            v.setText(QStringLiteral("0"));
    };
    v.setText(QStringLiteral("10005555"));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("10005555"), QStringLiteral("0")}));
    EXPECT_EQ(v.text(), QStringLiteral("0"));
}

TEST(TextValue, DecimalValue) {
    const std::pair<const char*, long long> cases[] = {
        {"0", 0},
        {"07", 7},
        {"03600000", 3600000},
        {"-3", -3},
        {"", 0},
        {"-", 0},
        {"1a", 0},
        {"q", 0},
        {" 1", 0},
        {"999999999999999999999", LLONG_MAX},
        {"+5", 0},
        {"0500", 500},
        {"-100", -100},
        {"00000", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TextValue::decimalValue(QString::fromLatin1(text)), value) << text;
}
