#include "SecondRows.h"

#include "DecimalText.h"

namespace brenlo {

namespace {

constexpr QStringView kSeparator = u",";

// A head such as "333,", "90,9" or "0,51" read as a decimal number and rounded to an integer,
// ties to even.
std::uint64_t roundedHead(QStringView head) {
    std::uint64_t digits = 0;
    std::uint64_t scale = 1;
    bool fraction = false;
    for (QChar c : head) {
        if (c == kSeparator.front()) {
            fraction = true;
            continue;
        }
        digits = digits * 10 + (c.unicode() - u'0');
        if (fraction)
            scale *= 10;
    }
    return roundHalfEven(digits, scale);
}

} // namespace

SecondRows secondRows(std::uint64_t count) {
    SecondRows rows;
    rows.frequency = QString::number(count);
    rows.periodText = count == 0 ? QStringLiteral("0") : thousandOverText(count, kSeparator);
    rows.periodHead = rows.periodText.left(4);
    rows.period = QString::number(roundedHead(rows.periodHead));
    return rows;
}

} // namespace brenlo
