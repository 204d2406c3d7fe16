/*
 * Checks the two rows made from a second's pulse count: the count itself and the period, 1000
 * divided by it. The period passes through a text with up to four decimals, the first four
 * characters of that text, and a whole number rounded from those characters. A table pins each
 * stage for chosen counts, and a separate calculation in integers confirms the final rows over a
 * whole range.
 */
#include "SecondRows.h"

#include "Field.h"
#include "QtPrint.h"
#include "sim/SimField.h"

#include <gtest/gtest.h>

namespace {

using brenlo::secondRows;

// What a four-cell row shows after the tick's blank-then-write, ' ' for a blank cell.
QString shownInRow(const QString& text) {
    // The row starts full of eights, so a cell that the redraw failed to blank would show up.
    SimField row(4, false, QStringLiteral("8888"));
    row.redraw(text);
    return row.shown();
}

TEST(SecondRows, MatchTheWorkedExamples) {
    struct Example {
        std::uint64_t count;
        const char* frequencyRow;
        const char* periodText;
        const char* periodHead;
        const char* periodRow;
    };
    // For 222 the text 4,5045 is cut to 4,50, a tie that goes to the even 4, though the full value
    // would round to 5. For 18 the head 55,5 goes up to the even 56, and for 16 the head 62,5 goes
    // down to 62.
    const Example examples[] = {
        {0, "   0", "0", "0", "   0"},
        {1, "   1", "1000", "1000", "1000"},
        {3, "   3", "333,3333", "333,", " 333"},
        {6, "   6", "166,6667", "166,", " 166"},
        {7, "   7", "142,8571", "142,", " 142"},
        {11, "  11", "90,9091", "90,9", "  91"},
        {16, "  16", "62,5", "62,5", "  62"},
        {18, "  18", "55,5556", "55,5", "  56"},
        {35, "  35", "28,5714", "28,5", "  28"},
        {50, "  50", "20", "20", "  20"},
        {101, " 101", "9,901", "9,90", "  10"},
        {222, " 222", "4,5045", "4,50", "   4"},
        {400, " 400", "2,5", "2,5", "   2"},
        {999, " 999", "1,001", "1,00", "   1"},
        {1960, "1960", "0,5102", "0,51", "   1"},
        {1961, "1961", "0,5099", "0,50", "   0"},
        {2000, "2000", "0,5", "0,5", "   0"},
        {9999, "9999", "0,1", "0,1", "   0"},
        {10000, "0000", "0,1", "0,1", "   0"},
        {12345, "2345", "0,081", "0,08", "   0"},
        {123456, "3456", "0,0081", "0,00", "   0"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.count);
        const auto rows = secondRows(e.count);
        EXPECT_EQ(shownInRow(rows.frequency), QString::fromLatin1(e.frequencyRow));
        EXPECT_EQ(rows.periodText, QString::fromLatin1(e.periodText));
        EXPECT_EQ(rows.periodHead, QString::fromLatin1(e.periodHead));
        EXPECT_EQ(shownInRow(rows.period), QString::fromLatin1(e.periodRow));
    }
}

// The period row worked out with integers only, from the digits of 1000 / n in ten-thousandths:
// the head keeps the integer part and, after it, as many decimals as four characters leave room
// for; that head is then rounded, ties to even.
std::uint64_t referencePeriodRow(std::uint64_t n) {
    if (n == 0)
        return 0;
    // Scaling by 10000 keeps four decimals in an integer: 18 gives 555555 with remainder 10,
    // rounded up to 555556, that is 55,5556.
    std::uint64_t fixed = 10'000'000 / n;
    const std::uint64_t remainder = 10'000'000 % n;
    if (2 * remainder > n || (2 * remainder == n && fixed % 2 == 1))
        ++fixed;
    const std::uint64_t whole = fixed / 10000;
    const std::uint64_t fraction = fixed % 10000;
    auto roundHalfEven = [](std::uint64_t value, std::uint64_t scale) {
        const std::uint64_t q = value / scale;
        const std::uint64_t r = value % scale;
        return (2 * r > scale || (2 * r == scale && q % 2 == 1)) ? q + 1 : q;
    };
    if (whole >= 100) // "1000", or three digits and the separator
        return whole;
    if (whole >= 10) // two digits, the separator, one decimal
        return roundHalfEven(whole * 10 + fraction / 1000, 10);
    // The division drops the decimals the head has no room for before any rounding: 45045 becomes
    // 450 hundredths, and the tie goes to 4.
    return roundHalfEven(whole * 100 + fraction / 100, 100); // one digit, the separator, two decimals
}

QString referenceFrequencyRow(std::uint64_t n) {
    // From 10000 on only the last four digits remain and their zeros are kept, so 10000 gives
    // 0000, while a smaller count is padded with blanks.
    if (n >= 10000)
        return QStringLiteral("%1").arg(n % 10000, 4, 10, QChar(u'0'));
    return QStringLiteral("%1").arg(n, 4);
}

TEST(SecondRows, EveryCountUpTo20000MatchesAnIntegerReference) {
    for (std::uint64_t n = 0; n <= 20000; ++n) {
        const auto rows = secondRows(n);
        ASSERT_EQ(shownInRow(rows.frequency), referenceFrequencyRow(n)) << "count " << n;
        ASSERT_EQ(rows.period, QString::number(referencePeriodRow(n))) << "count " << n;
    }
}

// Counts 101 to 105 have heads from 9,90 down to 9,52, which round to 10, and 106 has 9,43. From
// 1961 to 2000 the head is worth exactly one half, which goes to the even 0.
TEST(SecondRows, KeepTheQuirksOfReadingThePeriodFromItsHead) {
    for (std::uint64_t n = 101; n <= 105; ++n)
        EXPECT_EQ(secondRows(n).period, QStringLiteral("10")) << n;
    EXPECT_EQ(secondRows(106).period, QStringLiteral("9"));
    for (std::uint64_t n = 1961; n <= 2000; ++n)
        EXPECT_EQ(secondRows(n).period, QStringLiteral("0")) << n;
}

} // namespace
