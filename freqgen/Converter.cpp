#include "Converter.h"

#include "WaveNumbers.h"

namespace pulmark {

namespace {
constexpr int kMaxFrequencyHz = 500;
}

Converter::Converter(Field& converterField) : field_(converterField) {
    edit1_.onChange = [this] { edit1Change(); };
}

void Converter::appendDigit(char digit) {
    if (!hzShown_)
        edit1_.setText(QStringLiteral("0"));
    setHzShown(true);
    edit1_.setText(edit1_.text() + QLatin1Char(digit));
    field_.redraw(edit1_.text());
}

// Only blanks: the digit handler writes the entry back once validation is done.
void Converter::edit1Change() {
    field_.write(blankText(field_.cellCount()));
    const long long f = edit1_.toInt();
    if (f > kMaxFrequencyHz || f == 0)
        edit1_.setText(QStringLiteral("0"));
}

void Converter::button11Click() {
    const long long f = edit1_.toInt();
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
