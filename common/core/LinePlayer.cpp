#include "LinePlayer.h"

#include <algorithm>
#include <thread>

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
    : lines_(lines), clock_(clock), waiter_(waiter), delivery_(gui.wakeup([alive = std::weak_ptr(self_)] {
          if (const auto self = alive.lock())
              (*self)->deliverReports();
      })) {}

LinePlayer::~LinePlayer() = default;

void LinePlayer::play(Nanos firstAt, StepSource source) {
    stop();
    source_ = std::move(source);
    index_ = 0;
    deadline_ = firstAt.count();
    stopAtCycleEnd_ = false;
    active_ = true;
    claimed_ = true;
    // Hands the run to the timing thread.
    halt_.store(false, std::memory_order_seq_cst);
    waiter_.wake();
}

void LinePlayer::stop() {
    retire(false);
    deliverReports();
}

void LinePlayer::stopAtCycleEnd() {
    if (claimed_ && active_)
        stopAtCycleEnd_ = true;
}

void LinePlayer::cancelStopAtCycleEnd() {
    stopAtCycleEnd_ = false;
}

void LinePlayer::setIndicatorAtCycleStart(bool high) {
    if (claimed_)
        push(indicatorAtCycleStart_, high);
    else
        lines_.setIndicator(high);
}

void LinePlayer::setIndicator(bool high) {
    if (claimed_)
        push(indicatorNow_, high);
    else
        lines_.setIndicator(high);
}

bool LinePlayer::playing() const {
    return claimed_ && active_;
}

template <typename Queue> void LinePlayer::push(Queue& queue, bool high) {
    // The timing thread takes the levels between any two steps; a queue fills only while it cannot
    // run at all.
    while (!queue.push(high)) {
        waiter_.wake();
        std::this_thread::yield();
    }
    waiter_.wake();
}

// With halt_ set, the timing thread keeps off the run, or is inside a step and leaves it soon: the
// GUI thread waits for that (a line being set), never the other way round.
void LinePlayer::halt() {
    halt_.store(true, std::memory_order_seq_cst);
    waiter_.wake();
    while (inside_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void LinePlayer::retire(bool endedByItself) {
    if (!claimed_)
        return;
    halt();
    claimed_ = false;
    // Levels the timing thread did not get to: those asked for at once are set now, in order; those
    // for the next cycle only where the run ended by itself, having no next cycle.
    while (const std::optional<bool> high = indicatorNow_.pop())
        lines_.setIndicator(*high);
    while (const std::optional<bool> high = indicatorAtCycleStart_.pop())
        if (endedByItself)
            lines_.setIndicator(*high);
    active_ = false;
    stopAtCycleEnd_ = false;
    source_ = nullptr;
}

std::optional<Nanos> LinePlayer::nextDeadline() const {
    if (halt_.load(std::memory_order_seq_cst))
        return std::nullopt;
    if (!indicatorNow_.empty())
        return clock_.monotonic();
    return active_ ? std::optional(Nanos(deadline_.load())) : std::nullopt;
}

bool LinePlayer::enter() {
    inside_.store(true, std::memory_order_seq_cst);
    if (!halt_.load(std::memory_order_seq_cst))
        return true;
    inside_.store(false, std::memory_order_seq_cst);
    return false;
}

void LinePlayer::leave() {
    inside_.store(false, std::memory_order_seq_cst);
}

bool LinePlayer::runOnce() {
    if (!enter())
        return false;
    // Levels asked for at once are set without a sleep; then the next call sleeps to the deadline.
    const bool tookIndicator = takeIndicatorNow();
    if (!active_)
        setQueuedIndicators();
    if (!active_ || (tookIndicator && clock_.monotonic() < Nanos(deadline_.load()))) {
        leave();
        return active_;
    }
    const Nanos deadline(deadline_.load());
    leave();
    waiter_.sleepUntil(deadline);
    // The run may have stopped or changed meanwhile: what is due is what is due now.
    if (!enter())
        return true;
    if (active_) {
        const Nanos now = clock_.monotonic();
        if (now >= Nanos(deadline_.load()))
            playDueStep(now);
    }
    takeIndicatorNow();
    leave();
    return true;
}

bool LinePlayer::takeIndicatorNow() {
    bool took = false;
    while (const std::optional<bool> high = indicatorNow_.pop()) {
        lines_.setIndicator(*high);
        took = true;
    }
    return took;
}

void LinePlayer::setQueuedIndicators() {
    while (const std::optional<bool> high = indicatorAtCycleStart_.pop())
        lines_.setIndicator(*high);
}

void LinePlayer::playDueStep(Nanos now) {
    // A GUI thread this far behind gets room first: no step is played that could not be reported.
    if (reports_.room() < 2)
        return;
    const std::optional<LineStep> step = source_();
    if (!step) {
        endRun();
        return;
    }
    if (step->cycleStart) {
        setQueuedIndicators();
        if (stopAtCycleEnd_) {
            endRun();
            return;
        }
    }
    if (step->level)
        lines_.setSignal(*step->level);
    const Nanos deadline(deadline_.load());
    report({false, PlayedStep{index_++, *step, deadline, now}});
    deadline_ = deadlineAfter(deadline, now, step->length, step->lateBoundLength()).count();
}

void LinePlayer::endRun() {
    // A run that ends by itself has no next cycle to wait for.
    setQueuedIndicators();
    active_ = false;
    stopAtCycleEnd_ = false;
    report({true, {}});
}

void LinePlayer::report(const Report& r) {
    reports_.push(r);
    if (!deliveryAsked_.exchange(true, std::memory_order_seq_cst))
        delivery_->request();
}

void LinePlayer::deliverReports() {
    // A handler may close the window that owns the player.
    const std::weak_ptr<LinePlayer*> alive = self_;
    // Cleared before the queue is read: a report pushed from here on asks for a delivery of its own.
    deliveryAsked_.store(false, std::memory_order_seq_cst);
    while (!alive.expired()) {
        const std::optional<Report> r = reports_.pop();
        if (!r)
            return;
        if (r->end) {
            retire(true);
            if (onEnd)
                onEnd();
        } else {
            if (watchStep)
                watchStep(r->step);
            if (onStep)
                onStep(r->step);
        }
    }
}
