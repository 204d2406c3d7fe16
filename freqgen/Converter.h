#pragma once

#include "Field.h"
#include "KeypadEntry.h"
#include "TextValue.h"

#include <functional>

namespace pulmark {

// The Hz-to-ms converter behind its window: a frequency of 1 to 500 Hz typed on its keypad, ">>"
// shows the period in whole milliseconds. The unit cells show "Hz" over an entry and "ms" over a
// result; a digit after a result starts a new entry. It touches nothing outside itself.
class Converter {
public:
    explicit Converter(Field& converterField);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void appendDigit(char digit); // keypad digits
    void convert();               // ">>"

    // True while the Hz glyphs cover the ms glyphs (the display shows an entry, not a result).
    bool hzShown() const { return hzShown_; }
    const TextValue& frequencyHz() const { return frequencyHz_.value(); } // the frequency entered, Hz

    std::function<void()> onUnitsChanged;

private:
    void setHzShown(bool shown);

    Field& field_;
    KeypadEntry frequencyHz_;
    bool hzShown_ = true;
};

} // namespace pulmark
