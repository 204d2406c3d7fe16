#include "SequenceSteps.h"

#include <deque>
#include <utility>

namespace vorlen {

namespace {

// Multiplier of the random source (hexadecimal 8088405); the state is never reseeded.
constexpr std::uint32_t kRandomMultiplier = 134775813u;

// A tag: the top bit marks a random bit, whose state is the low 32 bits. A step of the stored
// sequence has its value in bits 0-1, the end of a pass in bit 2, the end of the run in bit 3 and its
// counter in the 59 bits above them (more steps than a run of millisecond steps takes in a lifetime).
constexpr std::uint64_t kRandomTag = std::uint64_t{1} << 63;
constexpr std::uint64_t kPassEndsBit = 1u << 2;
constexpr std::uint64_t kRunEndsBit = 1u << 3;
constexpr int kCounterShift = 4;

std::uint64_t tagOf(const SequenceStep& step) {
    return (step.counter << kCounterShift) | (step.runEnds ? kRunEndsBit : 0) |
           (step.passEnds ? kPassEndsBit : 0) | static_cast<std::uint64_t>(step.value);
}

std::uint64_t tagOf(const RandomStep& step) {
    return kRandomTag | step.state;
}

struct SequenceWalk {
    SequenceWalk(QString text, bool loopRun, Nanos stepLength)
        : sequence(std::move(text)), loop(loopRun), period(stepLength) {}

    QString sequence;
    bool loop;
    Nanos period;
    qsizetype position = 0;
    std::uint64_t counter = 0;
    StepValue value = StepValue::Empty;
    bool ended = false;
    std::deque<LineStep> pending;

    // The line steps of the next engine step, into `pending`.
    void takeStep() {
        const bool atEnd = sequence.isEmpty() || position == sequence.size();
        StepValue next = StepValue::Low;
        bool pulse = false;
        if (!sequence.isEmpty() && atEnd) {
            next = StepValue::Empty;
            position = 0;
        } else if (!sequence.isEmpty()) {
            const QChar c = sequence[position++];
            next = c == u'1' ? StepValue::High : StepValue::Low;
            pulse = c != u'0' && c != u'1';
        }
        // Only a change of the step value acts: on the line, and at the end of the text.
        const bool changed = next != value;
        value = next;
        const SequenceStep step{++counter, next, atEnd && changed, atEnd && changed && !loop};
        if (step.passEnds)
            counter = 0;
        ended = step.runEnds;
        const std::uint64_t tag = tagOf(step);
        if (pulse) {
            pending.push_back(
                {.level = true, .length = Nanos(0), .cycleStart = true, .tag = tag, .boundLength = period});
            pending.push_back({false, period, false});
            return;
        }
        const std::optional<bool> level = changed ? std::optional(next != StepValue::Low) : std::nullopt;
        pending.push_back({level, ended ? Nanos(0) : period, true, tag});
        if (ended)
            pending.push_back({false, Nanos(0), false});
    }

    std::optional<LineStep> operator()() {
        if (pending.empty() && !ended)
            takeStep();
        if (pending.empty())
            return std::nullopt;
        const LineStep next = pending.front();
        pending.pop_front();
        return next;
    }
};

} // namespace

PlayedStepMeaning meaningOf(std::uint64_t tag) {
    if ((tag & kRandomTag) != 0)
        return RandomStep{static_cast<std::uint32_t>(tag)};
    return SequenceStep{tag >> kCounterShift, static_cast<StepValue>(tag & 3u), (tag & kPassEndsBit) != 0,
                        (tag & kRunEndsBit) != 0};
}

StepSource sequenceSteps(QString sequence, bool loop, Nanos period) {
    return SequenceWalk(std::move(sequence), loop, period);
}

std::uint32_t nextRandomState(std::uint32_t state) {
    return state * kRandomMultiplier + 1u;
}

StepSource randomSteps(std::uint32_t state, Nanos period) {
    return [state, period]() mutable -> std::optional<LineStep> {
        state = nextRandomState(state);
        return LineStep{randomBit(state), period, true, tagOf(RandomStep{state})};
    };
}

} // namespace vorlen
