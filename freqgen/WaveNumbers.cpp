#include "WaveNumbers.h"

namespace pulmark {

namespace {

// numerator / denominator to the nearest integer, ties to even; both positive.
long long roundHalfEven(long long numerator, long long denominator) {
    const long long quotient = numerator / denominator;
    const long long twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

} // namespace

QString frequencyText(int periodMs, QStringView separator) {
    // Ten-thousandths of a hertz.
    const long long scaled = roundHalfEven(10'000'000, periodMs);
    QString text = QString::number(scaled / 10'000);
    QString decimals = QStringLiteral("%1").arg(scaled % 10'000, 4, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty()) {
        text += separator;
        text += decimals;
    }
    return text;
}

int periodForFrequency(int hz) {
    return static_cast<int>(roundHalfEven(1000, hz));
}

int halfTimeMs(int sharePercent, int periodMs) {
    return (sharePercent * periodMs + 99) / 100;
}

} // namespace pulmark
