/*
 * Rounds quotients and writes 1000 / n as text, using whole ten-thousandths throughout.
 */
#include "DecimalText.h"

std::uint64_t roundHalfEven(std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t quotient = numerator / denominator;
    const std::uint64_t remainder = numerator % denominator;
    // Comparing the remainder with the distance to the next multiple avoids doubling it, which
    // could overflow.
    const std::uint64_t toNext = denominator - remainder;
    if (remainder > toNext || (remainder == toNext && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

QString thousandOverText(std::uint64_t n, QStringView separator) {
    // For n = 16 this is 625000, split into 62 and "5000", which is trimmed to "62,5" with a comma
    // separator. For n = 123456 it is 81, padded to "0081".
    const std::uint64_t tenThousandths = roundHalfEven(10'000'000, n);
    QString text = QString::number(tenThousandths / 10'000);
    QString decimals = QStringLiteral("%1").arg(tenThousandths % 10'000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty()) {
        text += separator;
        text += decimals;
    }
    return text;
}
