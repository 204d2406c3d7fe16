#include "SequenceSteps.h"

#include <deque>
#include <utility>

namespace vorlen {

namespace {

// Multiplier of the random source (hexadecimal 8088405); the state is never reseeded.
constexpr std::uint32_t kRandomMultiplier = 134775813u;

// The step value as the line sees it after a step: empty, "0" or "1" (other characters end as "0").
enum class StepValue { Empty, Low, High };

struct SequenceWalk {
    SequenceWalk(QString text, bool loopRun, Nanos stepLength)
        : sequence(std::move(text)), loop(loopRun), period(stepLength) {}

    QString sequence;
    bool loop;
    Nanos period;
    qsizetype position = 0;
    StepValue value = StepValue::Empty;
    bool ended = false;
    std::deque<LineStep> pending;

    // The line steps of the next engine step, into `pending`.
    void takeStep() {
        const Nanos none{0};
        const auto change = [&](StepValue next) {
            const bool changed = next != value;
            value = next;
            return changed ? std::optional(next != StepValue::Low) : std::nullopt;
        };
        if (sequence.isEmpty()) {
            pending.push_back({change(StepValue::Low), loop ? period : none, true});
            ended = !loop;
            if (ended)
                pending.push_back({false, none, false});
            return;
        }
        if (position == sequence.size()) {
            value = StepValue::Empty;
            position = 0;
            pending.push_back({true, loop ? period : none, true});
            ended = !loop;
            if (ended)
                pending.push_back({false, none, false});
            return;
        }
        const QChar c = sequence[position++];
        if (c == u'0' || c == u'1') {
            pending.push_back({change(c == u'1' ? StepValue::High : StepValue::Low), period, true});
            return;
        }
        value = StepValue::Low;
        pending.push_back({true, none, true, period});
        pending.push_back({false, period, false});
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

StepSource sequenceSteps(QString sequence, bool loop, Nanos period) {
    return SequenceWalk(std::move(sequence), loop, period);
}

std::uint32_t nextRandomState(std::uint32_t state) {
    return state * kRandomMultiplier + 1u;
}

StepSource randomSteps(std::uint32_t state, Nanos period) {
    return [state, period]() mutable -> std::optional<LineStep> {
        state = nextRandomState(state);
        return LineStep{randomBit(state), period, true};
    };
}

} // namespace vorlen
