/*
 * Keeps a typed number as text: a key sets the text, the change handler applies the range rule,
 * and only then is the display redrawn with the checked result.
 */
#include "KeypadEntry.h"

#include <utility>

KeypadEntry::KeypadEntry(QString initial, long long maxValue, Field* display)
    : value_(std::move(initial)), maxValue_(maxValue), display_(display) {
    value_.onChange = [this] { changed(); };
}

void KeypadEntry::appendDigit(char digit) {
    value_.setText(value_.text() + QLatin1Char(digit));
    if (display_)
        display_->redraw(value_.text());
}

void KeypadEntry::clear() {
    value_.setText(QStringLiteral("0"));
    if (display_)
        display_->redraw(value_.text());
}

void KeypadEntry::changed() {
    if (beforeRangeRule)
        beforeRangeRule();
    const long long typed = value_.toInt();
    // With maxValue_ 59, "6" then 7 gives 67, so the text becomes "0"; that inner change runs both
    // hooks first, then the outer afterRangeRule gets 67.
    if (typed > maxValue_ || typed < 1)
        value_.setText(QStringLiteral("0"));
    if (afterRangeRule)
        afterRangeRule(typed);
}
