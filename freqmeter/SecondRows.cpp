#include "SecondRows.h"

#include <cmath>

namespace brenlo {

namespace {

constexpr QChar kSeparator = u',';

QString periodText(std::uint64_t count) {
    if (count == 0)
        return QStringLiteral("0");
    // Milliseconds to four decimals, in extended precision, rounded to nearest with ties to even.
    const long double tenThousandths = ((1.0L / static_cast<long double>(count)) * 1000.0L) * 10000.0L;
    const long long fixed = std::llrint(tenThousandths);
    QString text = QString::number(fixed / 10000);
    if (const long long fraction = fixed % 10000; fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += kSeparator + digits;
    }
    return text;
}

// A head such as "333,", "90,9" or "0,51" read as a decimal number and rounded to an integer,
// ties to even.
long long roundedHead(QStringView head) {
    long long digits = 0;
    long long scale = 1;
    bool fraction = false;
    for (QChar c : head) {
        if (c == kSeparator) {
            fraction = true;
            continue;
        }
        digits = digits * 10 + (c.unicode() - u'0');
        if (fraction)
            scale *= 10;
    }
    const long long whole = digits / scale;
    const long long rest = digits % scale;
    if (2 * rest > scale || (2 * rest == scale && whole % 2 != 0))
        return whole + 1;
    return whole;
}

} // namespace

SecondRows secondRows(std::uint64_t count) {
    SecondRows rows;
    rows.frequency = QString::number(count);
    rows.periodText = periodText(count);
    rows.periodHead = rows.periodText.left(4);
    rows.period = QString::number(roundedHead(rows.periodHead));
    return rows;
}

} // namespace brenlo
