/*
 * Holds an instrument's value as text, calls the change handler only on a real change, and reads
 * text as a decimal integer.
 */
#include "TextValue.h"

#include <limits>

void TextValue::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    if (onChange)
        onChange();
}

long long TextValue::decimalValue(QStringView text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (negative)
        i = 1;
    if (i == text.size())
        return 0;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        // Tested before multiplying, so nothing overflows: once v reaches 922337203685477580,
        // another digit returns the limit.
        if (v > (std::numeric_limits<long long>::max() - 9) / 10)
            return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        v = v * 10 + (c - u'0');
    }
    return negative ? -v : v;
}
