/*
 * Checks a rounded integer division and the text of 1000 / n built on the same rule: ties go to
 * the even neighbour, at most four decimals are written, and trailing zeros are dropped along with
 * a separator that nothing follows.
 */
#include "DecimalText.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DecimalText, RoundHalfEven) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Ties go both ways: 7 / 2 = 3.5 rises to 4, while 5 / 2 = 2.5 falls to 2.
    const struct {
        std::uint64_t numerator, denominator, rounded;
    } cases[] = {
        {7, 2, 4},
        {5, 2, 2},
        {1000, 16, 62},
        {1000, 400, 2},
        {1000, 3, 333},
        {1000, 7, 143},
        {0, 5, 0},
        {1000, 1, 1000},
        {kMax, kMax, 1},
        {kMax, 2, std::uint64_t{1} << 63}, // a tie next to the top: no overflow on the way
        {kMax - 1, kMax, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.numerator, c.denominator), c.rounded)
            << c.numerator << " / " << c.denominator;
}

TEST(DecimalText, ThousandOverToFourDecimals) {
    // 20'000'000 gives 0.00005, a tie between 0 and 0.0001, so it becomes 0; 12345 gives 0.0810
    // and loses its last zero.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {1, "1000"},       {2, "500"},        {3, "333,3333"},       {7, "142,8571"},
        {16, "62,5"},      {256, "3,9062"},   {400, "2,5"},          {1280, "0,7812"}, // ties to even
        {1961, "0,5099"},  {12345, "0,081"},  {123456, "0,0081"},    {4'000'000, "0,0002"},
        {20'000'000, "0"}, {20'000'001, "0"}, {6'666'667, "0,0001"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(thousandOverText(n, u","), QString::fromLatin1(text)) << "1000 / " << n;
}

TEST(DecimalText, WritesTheSeparatorItIsGiven) {
    EXPECT_EQ(thousandOverText(3, u"."), QStringLiteral("333.3333"));
    EXPECT_EQ(thousandOverText(400, u"\u066B"), QStringLiteral("2\u066B5"));
    EXPECT_EQ(thousandOverText(4, u"."), QStringLiteral("250"));
}

} // namespace
