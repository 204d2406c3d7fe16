#pragma once

#include "Seams.h"
#include "TextValue.h"

// The once-a-second indicator tick of every generator: DTR high in odd, low in even clock seconds.
// The sampled digit is kept in the instrument's seconds-digit value.
inline void indicatorTick(const Clock& clock, TextValue& secondsDigit, SerialLines& lines) {
    secondsDigit.setNumber(clock.secondsDigit());
    lines.setIndicator(secondsDigit.toInt() % 2 == 1);
}
