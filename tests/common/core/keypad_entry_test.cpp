#include "KeypadEntry.h"
#include "sim/SimField.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys as typed: digits, and 'D' for "Del".
void press(KeypadEntry& entry, const char* keys) {
    for (const char* k = keys; *k; ++k) {
        if (*k == 'D')
            entry.clear();
        else
            entry.appendDigit(*k);
    }
}

// Each key redraws the display with the entry as the rule left it.
TEST(KeypadEntry, AppendsDigitsAndResetsOutOfRangeToZero) {
    struct Case {
        const char* initial;
        long long maxValue;
        const char* keys;
        const char* text;
    };
    const Case cases[] = {
        {"1000", 3'600'000, "555", "1000555"}, // the default is extended, not replaced
        {"1000", 3'600'000, "5555", "0"},
        {"1000", 3'600'000, "D3600000", "03600000"}, // the leading zero stays, the top value is in
        {"1000", 3'600'000, "D36000000", "0"},
        {"1000", 3'600'000, "D7", "07"},
        {"1000", 3'600'000, "D0", "0"}, // "00" is 0, out of range
        {"0", 500, "500", "0500"},
        {"0", 500, "501", "0"},
        {"0", 500, "5012", "02"}, // typing goes on from the reset
        {"50", 99, "0", "0"},
        {"0", 9999, "99999", "0"},
        {"0", 9999, "9999D", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " + " + c.keys);
        SimField display(8);
        KeypadEntry entry(QString::fromLatin1(c.initial), c.maxValue, &display);
        press(entry, c.keys);
        EXPECT_EQ(entry.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(display.trimmed(), entry.text());
    }
}

// The owner's handler runs around the rule on every real change; a reset runs it once more inside
// itself, and the outer second half still learns the value that was typed.
TEST(KeypadEntry, RunsTheOwnersHandlerAroundTheRule) {
    KeypadEntry entry(QStringLiteral("50"), 99);
    std::vector<QString> seen;
    entry.beforeRangeRule = [&] { seen.push_back(QStringLiteral("before ") + entry.text()); };
    entry.afterRangeRule = [&](long long typed) {
        seen.push_back(QStringLiteral("after %1 with %2").arg(typed).arg(entry.text()));
    };

    entry.appendDigit('0');
    EXPECT_EQ(seen, (std::vector<QString>{"before 500", "before 0", "after 0 with 0", "after 500 with 0"}));

    seen.clear();
    entry.clear(); // already "0": no change, no handler
    entry.setText(QStringLiteral("0"));
    EXPECT_TRUE(seen.empty());
    entry.setText(QStringLiteral("1"));
    EXPECT_EQ(seen, (std::vector<QString>{"before 1", "after 1 with 1"}));
}

} // namespace
