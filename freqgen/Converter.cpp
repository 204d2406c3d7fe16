#include "Converter.h"

#include "WaveNumbers.h"

namespace pulmark {

namespace {
constexpr int kMaxFrequencyHz = 500;
}

Converter::Converter(Field& converterField) : field_(converterField) {
    frequencyHz_.onChange = [this] { frequencyChanged(); };
}

void Converter::appendDigit(char digit) {
    if (!hzShown_)
        frequencyHz_.setText(QStringLiteral("0"));
    setHzShown(true);
    frequencyHz_.setText(frequencyHz_.text() + QLatin1Char(digit));
    field_.redraw(frequencyHz_.text());
}

// Only blanks: the digit handler writes the entry back once validation is done.
void Converter::frequencyChanged() {
    field_.write(blankText(field_.cellCount()));
    const long long f = frequencyHz_.toInt();
    if (f > kMaxFrequencyHz || f == 0)
        frequencyHz_.setText(QStringLiteral("0"));
}

void Converter::convert() {
    const long long f = frequencyHz_.toInt();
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
