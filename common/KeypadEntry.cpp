/*
 * Resets an entry outside 1 to maxValue_ to 0, between two optional hooks.
 */
#include "KeypadEntry.h"

void KeypadEntry::changed() {
    if (beforeRangeRule)
        beforeRangeRule();
    const long long typed = value_.toInt();
    if (typed > maxValue_ || typed < 1)
        value_.setText(QStringLiteral("0"));
    // Receives the number as typed, even after a reset to 0.
    if (afterRangeRule)
        afterRangeRule(typed);
}
