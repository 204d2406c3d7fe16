#include "LinePlayer.h"

#include <algorithm>

StepSource stepList(std::vector<LineStep> steps, std::optional<std::size_t> repeatFrom) {
    return
        [steps = std::move(steps), repeatFrom, next = std::size_t{0}]() mutable -> std::optional<LineStep> {
            if (next == steps.size()) {
                if (!repeatFrom || *repeatFrom >= steps.size())
                    return std::nullopt;
                next = *repeatFrom;
            }
            return steps[next++];
        };
}

Nanos lateEdgeBound(Nanos interval) {
    return std::min<Nanos>(std::chrono::microseconds(200), interval / 20);
}

Nanos deadlineAfter(Nanos scheduled, Nanos played, Nanos length) {
    return deadlineAfter(scheduled, played, length, length);
}

Nanos deadlineAfter(Nanos scheduled, Nanos played, Nanos length, Nanos boundLength) {
    return (played - scheduled <= lateEdgeBound(boundLength) ? scheduled : played) + length;
}

LinePlayer::LinePlayer(SerialLines& lines, const Clock& clock, InterruptibleWaiter& waiter, GuiQueue& gui)
    : lines_(lines), clock_(clock), waiter_(waiter), gui_(gui) {}

LinePlayer::~LinePlayer() = default;

void LinePlayer::play(Nanos firstAt, StepSource source) {
    stop();
    {
        std::lock_guard lock(mutex_);
        active_ = true;
        source_ = std::move(source);
        deadline_ = firstAt;
        index_ = 0;
    }
    waiter_.wake();
}

void LinePlayer::stop() {
    {
        std::lock_guard lock(mutex_);
        active_ = false;
        source_ = nullptr;
        stopAtCycleEnd_ = false;
        indicatorAtCycleStart_.clear();
    }
    waiter_.wake();
    deliverReports();
}

void LinePlayer::stopAtCycleEnd() {
    std::lock_guard lock(mutex_);
    if (active_)
        stopAtCycleEnd_ = true;
}

void LinePlayer::cancelStopAtCycleEnd() {
    std::lock_guard lock(mutex_);
    stopAtCycleEnd_ = false;
}

void LinePlayer::setIndicatorAtCycleStart(bool high) {
    std::lock_guard lock(mutex_);
    if (active_)
        indicatorAtCycleStart_.push_back(high);
    else
        lines_.setIndicator(high);
}

bool LinePlayer::playing() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::optional<Nanos> LinePlayer::nextDeadline() const {
    std::lock_guard lock(mutex_);
    return active_ ? std::optional(deadline_) : std::nullopt;
}

bool LinePlayer::runOnce() {
    std::unique_lock lock(mutex_);
    if (!active_)
        return false;
    const Nanos deadline = deadline_;
    lock.unlock();
    waiter_.sleepUntil(deadline);
    lock.lock();
    // The run may have stopped or changed meanwhile: what is due is what is due now.
    if (!active_)
        return true;
    const Nanos now = clock_.monotonic();
    if (now >= deadline_)
        playDueStep(now);
    return true;
}

void LinePlayer::playDueStep(Nanos now) {
    const std::optional<LineStep> step = source_();
    if (!step) {
        endRun();
        return;
    }
    if (step->cycleStart) {
        for (const bool high : indicatorAtCycleStart_)
            lines_.setIndicator(high);
        indicatorAtCycleStart_.clear();
        if (stopAtCycleEnd_) {
            endRun();
            return;
        }
    }
    if (step->level)
        lines_.setSignal(*step->level);
    report({false, PlayedStep{index_++, *step, deadline_, now}});
    deadline_ = deadlineAfter(deadline_, now, step->length, step->lateBoundLength());
}

void LinePlayer::endRun() {
    // A run that ends by itself has no next cycle to wait for.
    for (const bool high : indicatorAtCycleStart_)
        lines_.setIndicator(high);
    indicatorAtCycleStart_.clear();
    active_ = false;
    source_ = nullptr;
    stopAtCycleEnd_ = false;
    report({true, {}});
}

void LinePlayer::report(Report r) {
    reports_.push_back(std::move(r));
    if (deliveryPosted_)
        return;
    deliveryPosted_ = true;
    gui_.post([alive = std::weak_ptr(self_)] {
        LinePlayer* player = nullptr;
        if (const auto self = alive.lock())
            player = *self;
        if (player)
            player->deliverReports();
    });
}

void LinePlayer::deliverReports() {
    // A handler may close the window that owns the player.
    const std::weak_ptr<LinePlayer*> alive = self_;
    while (!alive.expired()) {
        Report r;
        {
            std::lock_guard lock(mutex_);
            if (reports_.empty()) {
                deliveryPosted_ = false;
                return;
            }
            r = std::move(reports_.front());
            reports_.pop_front();
        }
        if (r.end) {
            if (onEnd)
                onEnd();
        } else {
            if (watchStep)
                watchStep(r.step);
            if (onStep)
                onStep(r.step);
        }
    }
}
