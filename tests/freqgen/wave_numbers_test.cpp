#include "WaveNumbers.h"

#include <gtest/gtest.h>

#include <string>

using pulmark::frequencyText;
using pulmark::halfTimeMs;
using pulmark::periodForFrequency;

namespace {

// 1000 / p by long division on decimal digits, rounded at the fourth decimal by looking at the fifth
// digit and whether anything follows it, the carry walked back through the digit string.
std::string referenceFrequency(int p) {
    std::string whole = std::to_string(1000 / p);
    int remainder = 1000 % p;
    std::string decimals;
    for (int i = 0; i < 5; ++i) {
        remainder *= 10;
        decimals += static_cast<char>('0' + remainder / p);
        remainder %= p;
    }
    const char fifth = decimals.back();
    decimals.pop_back();
    const bool roundUp =
        fifth > '5' || (fifth == '5' && (remainder != 0 || (decimals.back() - '0') % 2 == 1));
    if (roundUp) {
        std::string digits = whole + decimals;
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<std::size_t>(i)];
        whole = digits.substr(0, digits.size() - 4);
        decimals = digits.substr(digits.size() - 4);
    }
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    return decimals.empty() ? whole : whole + "," + decimals;
}

} // namespace

TEST(FrequencyText, EveryPeriodFrom2To500MatchesLongDivision) {
    for (int p = 2; p <= 500; ++p) {
        const QString text = frequencyText(p, u",");
        EXPECT_EQ(text.toStdString(), referenceFrequency(p)) << "period " << p << " ms";
        EXPECT_LE(text.size(), 8) << "period " << p << " ms";
    }
}

TEST(FrequencyText, WorkedPeriods) {
    const std::pair<int, const char*> table[] = {
        {2, "500"},      {3, "333,3333"}, {6, "166,6667"}, {7, "142,8571"}, {11, "90,9091"},
        {256, "3,9062"}, {300, "3,3333"}, {400, "2,5"},    {499, "2,004"},  {500, "2"}};
    for (const auto& [p, text] : table)
        EXPECT_EQ(frequencyText(p, u","), QString::fromLatin1(text)) << "period " << p << " ms";
}

TEST(FrequencyText, WritesTheSeparatorItIsGiven) {
    EXPECT_EQ(frequencyText(3, u"."), QStringLiteral("333.3333"));
    EXPECT_EQ(frequencyText(400, u"\u066B"), QStringLiteral("2\u066B5"));
    EXPECT_EQ(frequencyText(4, u"."), QStringLiteral("250"));
}

// The converter's period: the whole number nearest to 1000 / f, found by comparing distances
// exactly (|1000 - t f|), the even candidate on a tie.
TEST(PeriodForFrequency, NearestWholeMillisecondTiesToEven) {
    for (int f = 1; f <= 500; ++f) {
        const int below = 1000 / f;
        const int distBelow = 1000 - below * f;
        const int distAbove = (below + 1) * f - 1000;
        const int expected = distBelow < distAbove   ? below
                             : distAbove < distBelow ? below + 1
                             : below % 2 == 0        ? below
                                                     : below + 1;
        EXPECT_EQ(periodForFrequency(f), expected) << f << " Hz";
    }
    const std::pair<int, int> table[] = {{2, 500}, {3, 333}, {7, 143}, {16, 62},
                                         {80, 12}, {333, 3}, {400, 2}, {500, 2}};
    for (const auto& [f, t] : table)
        EXPECT_EQ(periodForFrequency(f), t) << f << " Hz";
}

// Every share and period the generator can run: the half is the least whole millisecond that is
// not shorter than the share of the period, and the two halves add up to p or p + 1.
TEST(HalfTime, ExactCeilingForEveryShareAndPeriod) {
    for (int h = 1; h <= 99; ++h) {
        for (int p = 1; p <= 500; ++p) {
            const int s1 = halfTimeMs(h, p);
            ASSERT_TRUE(s1 * 100 >= h * p && (s1 - 1) * 100 < h * p) << h << " % of " << p << " ms";
            const int sum = s1 + halfTimeMs(100 - h, p);
            ASSERT_TRUE(sum == p || sum == p + 1) << h << " % of " << p << " ms";
        }
    }
    // Shares whose base-2 quotient h / 100 lands a hair above a whole product.
    EXPECT_EQ(halfTimeMs(15, 100), 15);
    EXPECT_EQ(halfTimeMs(30, 100), 30);
    EXPECT_EQ(halfTimeMs(50, 5), 3);
}
