#include "EmergencyStop.h"

#include <array>
#include <atomic>

namespace emergency {

namespace {

constexpr std::size_t kStepsPerPhase = 8;

std::array<std::atomic<Step>, kStepsPerPhase> lineSteps{};
std::array<std::atomic<Step>, kStepsPerPhase> lockSteps{};
std::atomic<bool> ran{false};

static_assert(std::atomic<Step>::is_always_lock_free);

std::array<std::atomic<Step>, kStepsPerPhase>& table(Phase phase) {
    return phase == Phase::Lines ? lineSteps : lockSteps;
}

} // namespace

bool addStep(Phase phase, Step step) noexcept {
    for (std::atomic<Step>& slot : table(phase)) {
        Step expected = nullptr;
        if (slot.compare_exchange_strong(expected, step) || expected == step)
            return true;
    }
    return false;
}

void runSteps() noexcept {
    if (ran.exchange(true))
        return;
    for (const Phase phase : {Phase::Lines, Phase::Locks})
        for (const std::atomic<Step>& slot : table(phase))
            if (const Step step = slot.load())
                step();
}

} // namespace emergency
