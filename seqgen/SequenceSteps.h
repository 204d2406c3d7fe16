#pragma once

#include "LinePlayer.h"

#include <QString>

#include <cstdint>

namespace vorlen {

// What the signal line plays in a run, fixed when the run starts. Every step of the engine begins
// with a LineStep marked cycleStart; a step that acts twice on the line (a pulse) adds a second
// LineStep at the same moment.

// The stored sequence from a fresh run (empty step value): a change of the step value sets the line
// (low for "0", high otherwise), a character other than "0" and "1" pulses high then low, and one
// extra step after the last character ends the pass (high for a whole period in a loop; a short high
// and low at the end of a single run, after which the source ends).
StepSource sequenceSteps(QString sequence, bool loop, Nanos period);

// The random source: the next state, and the bit a state plays (its top bit).
std::uint32_t nextRandomState(std::uint32_t state);
inline bool randomBit(std::uint32_t state) {
    return (state >> 31) != 0;
}
// One random bit per period, from a copy of the state; the engine advances its own per played bit.
StepSource randomSteps(std::uint32_t state, Nanos period);

} // namespace vorlen
