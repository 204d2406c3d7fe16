#pragma once

#include "Field.h"
#include "TextValue.h"

#include <QString>
#include <functional>

// A value field the keypad types into. Each digit is appended to its decimal text and "Del" sets
// it to "0"; an entry started after "Del" so keeps its leading zero ("07"). Every real change of
// the text runs the range rule: a value outside 1..maxValue silently becomes "0", a change in
// turn, whose inner run finds "0" in range and stops.
class KeypadEntry {
public:
    // display: the field a key redraws with the checked entry; none where the owner's change
    // handler draws the entry itself.
    KeypadEntry(QString initial, long long maxValue, Field* display = nullptr);
    KeypadEntry(const KeypadEntry&) = delete;
    KeypadEntry& operator=(const KeypadEntry&) = delete;

    const TextValue& value() const { return value_; }
    const QString& text() const { return value_.text(); }
    long long number() const { return value_.toInt(); }

    // A digit key and "Del".
    void appendDigit(char digit);
    void clear();
    // Sets the text as a program step, not a key: the display is left to the caller.
    void setText(const QString& text) { value_.setText(text); }

    // The owner's change handler, in two halves around the range rule: the first sees the text as
    // typed; the second is given the value typed, when an out-of-range text has already become "0".
    std::function<void()> beforeRangeRule;
    std::function<void(long long typed)> afterRangeRule;

private:
    void changed();

    TextValue value_;
    long long maxValue_;
    Field* display_;
};
