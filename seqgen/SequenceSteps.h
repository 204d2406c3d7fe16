#pragma once

#include "LinePlayer.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace vorlen {

// What the signal line plays in a run, and what each step means, fixed when the run starts. Every
// step of the engine begins with a LineStep marked cycleStart, whose tag says what the step means
// (PlayedStepMeaning); a step that acts twice on the line (a pulse) adds a second LineStep at the same
// moment, with no meaning of its own.

// The step value after a step: empty (past the end of the text), "0" or "1". Any other character
// plays as "0" and leaves "0".
enum class StepValue { Empty, Low, High };

// A step of the stored sequence: the step counter it shows, the step value it leaves, and whether it
// ends a pass (the counter goes back to 0) and with it a single run.
struct SequenceStep {
    std::uint64_t counter = 0;
    StepValue value = StepValue::Empty;
    bool passEnds = false;
    bool runEnds = false;
    bool operator==(const SequenceStep&) const = default;
};
// A random bit: the random state after it, from which the next run goes on; the bit is its top bit.
struct RandomStep {
    std::uint32_t state = 0;
    bool operator==(const RandomStep&) const = default;
};
using PlayedStepMeaning = std::variant<SequenceStep, RandomStep>;

// The meaning a step source put on a step, from the tag of the step as the player reported it.
PlayedStepMeaning meaningOf(std::uint64_t tag);

// The stored sequence from a fresh run (empty step value, step counter 0): a change of the step value
// sets the line (low for "0", high otherwise), a character other than "0" and "1" pulses high then
// low, and one extra step after the last character ends the pass (high for a whole period in a loop;
// a short high and low at the end of a single run, after which the source ends). The text of an
// empty sequence plays as "0": its first step ends the pass, and the steps after it count on.
StepSource sequenceSteps(QString sequence, bool loop, Nanos period);

// The random source: the next state, and the bit a state plays (its top bit).
std::uint32_t nextRandomState(std::uint32_t state);
inline bool randomBit(std::uint32_t state) {
    return (state >> 31) != 0;
}
// One random bit per period, going on from `state`.
StepSource randomSteps(std::uint32_t state, Nanos period);

} // namespace vorlen
