#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Decimal numbers the instruments show, in exact integer arithmetic so that no binary rounding can
// shift a digit.

// numerator / denominator (not 0) to the nearest whole number, a tie going to the even one.
std::uint64_t roundHalfEven(std::uint64_t numerator, std::uint64_t denominator);

// 1000 / n (n at least 1) rounded to four decimals, a tie going to the even last digit: the whole
// part, then, when decimals remain, `separator` and the decimals without trailing zeros
// ("333,3333", "62,5", "500", "0,0081").
QString thousandOverText(std::uint64_t n, QStringView separator);
