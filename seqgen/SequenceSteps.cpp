#include "SequenceSteps.h"

#include <array>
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
    // The line steps of one engine step not yet handed out: a pulse or the end of a run makes two.
    std::array<LineStep, 2> pending{};
    std::size_t pendingCount = 0;
    std::size_t pendingNext = 0;

    void add(const LineStep& step) { pending[pendingCount++] = step; }

    // The line steps of the next engine step, into `pending`. On the timing thread: the text is only
    // read, so it stays shared with the engine's copy, and nothing is allocated.
    void takeStep() {
        pendingCount = 0;
        pendingNext = 0;
        const bool atEnd = sequence.isEmpty() || position == sequence.size();
        StepValue next = StepValue::Low;
        bool pulse = false;
        if (!sequence.isEmpty() && atEnd) {
            next = StepValue::Empty;
            position = 0;
        } else if (!sequence.isEmpty()) {
            const QChar c = std::as_const(sequence)[position++];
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
            add({.level = true, .length = Nanos(0), .cycleStart = true, .tag = tag, .boundLength = period});
            add({false, period, false});
            return;
        }
        LineStep played{
            .level = std::nullopt, .length = ended ? Nanos(0) : period, .cycleStart = true, .tag = tag};
        if (changed)
            played.level = next != StepValue::Low;
        add(played);
        if (ended)
            add({false, Nanos(0), false});
    }

    std::optional<LineStep> operator()() {
        if (pendingNext == pendingCount && !ended)
            takeStep();
        if (pendingNext == pendingCount)
            return std::nullopt;
        return pending[pendingNext++];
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
