#include "Converter.h"

#include "WaveNumbers.h"

namespace pulmark {

namespace {
constexpr int kMaxFrequencyHz = 500;
}

Converter::Converter(Field& converterField)
    : field_(converterField), frequencyHz_(QStringLiteral("0"), kMaxFrequencyHz, &field_) {
    // Only blanks: the key writes the entry back once the range rule has run.
    frequencyHz_.beforeRangeRule = [this] { field_.write(blankText(field_.cellCount())); };
}

void Converter::appendDigit(char digit) {
    // A digit after a result starts a new entry.
    if (!hzShown_)
        frequencyHz_.setText(QStringLiteral("0"));
    setHzShown(true);
    frequencyHz_.appendDigit(digit);
}

void Converter::convert() {
    const long long f = frequencyHz_.number();
    field_.write(blankText(field_.cellCount()));
    if (f >= 1)
        field_.write(QString::number(periodForFrequency(static_cast<int>(f))));
    setHzShown(false);
    // 1 Hz would be 1000 ms, more than the field and the generator take: it shows 0 like no entry.
    if (f <= 1)
        field_.redraw(u"0");
}

void Converter::setHzShown(bool shown) {
    if (shown == hzShown_)
        return;
    hzShown_ = shown;
    if (onUnitsChanged)
        onUnitsChanged();
}

} // namespace pulmark
