/*
 * Keeps a virtual clock, now_, that moves only when a caller advances, waits or sleeps, and
 * delivers timer ticks, posted actions and timing loop runs against it. Timers enter themselves in
 * timers_, posts collect unsorted in posted_, and runNextDue picks the earliest item of both and
 * of the loops, sets the clock to its moment and runs it. advanceTo repeats that up to a limit,
 * waitUntil runs loops alone, and processEvents handles timers and posts already due without
 * moving time. Handlers run synchronously and may call back in, so state is updated before each
 * call.
 */
#include "VirtualTime.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

class VirtualTime::SimTimer final : public Timer {
public:
    explicit SimTimer(VirtualTime& time) : time_(&time) { time_->timers_.push_back(this); }
    ~SimTimer() override {
        // time_ is null once the VirtualTime has gone first; its destructor detaches the timers
        // that are left.
        if (time_)
            std::erase(time_->timers_, this);
    }

    void setInterval(std::int64_t ms) override {
        if (ms == interval_)
            return;
        interval_ = ms;
        // A new interval restarts the period from now. While disabled, due_ is stale and
        // setEnabled computes it afresh.
        if (enabled_)
            due_ = time_->now_ + std::chrono::milliseconds(interval_);
    }
    std::int64_t interval() const override { return interval_; }
    void setEnabled(bool enabled) override {
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        if (enabled_)
            due_ = time_->now_ + std::chrono::milliseconds(interval_);
    }
    bool isEnabled() const override { return enabled_; }

    // An interval of zero or less never fires, which also keeps fire() from dividing by a zero
    // period.
    bool armed() const { return enabled_ && interval_ > 0; }
    Nanos due() const { return due_; }
    // Ticks once and moves to the next point of its grid that lies after now.
    void fire() {
        const Nanos period = std::chrono::milliseconds(interval_);
        due_ += period;
        // With a period of 10, due at 10 and now 35, due_ becomes 20, then gains 10 * (15 / 10 +
        // 1) and lands on 40. The missed points give no ticks.
        if (due_ <= time_->now_)
            due_ += period * ((time_->now_ - due_) / period + 1);
        if (onTimeout)
            onTimeout();
    }
    void detach() { time_ = nullptr; }

private:
    VirtualTime* time_;
    std::int64_t interval_ = 1000;
    bool enabled_ = false;
    Nanos due_{0};
};

VirtualTime::VirtualTime(Nanos wallStart) : wallStart_(wallStart) {}

VirtualTime::~VirtualTime() {
    for (SimTimer* t : timers_)
        t->detach();
}

int VirtualTime::secondsDigit() const {
    return static_cast<int>(((wallStart_ + now_) / std::chrono::seconds(1)) % 10);
}

std::unique_ptr<Timer> VirtualTime::createTimer() {
    return std::make_unique<SimTimer>(*this);
}

void VirtualTime::waitUntil(Nanos deadline) {
    while (true) {
        const auto [loop, at] = nextLoop(deadline);
        if (!loop)
            break;
        // A deadline already past must not turn the clock back.
        now_ = std::max(now_, at);
        loop->runOnce();
    }
    now_ = std::max(now_, deadline);
}

void VirtualTime::sleepUntil(Nanos deadline) {
    sleeping_ = true;
    woken_ = false;
    // The action is taken out before it runs, so it serves one sleep and may register another for
    // the next. If it calls wake(), the clock stays where the action left it.
    if (auto action = std::exchange(duringSleep_, nullptr))
        action();
    sleeping_ = false;
    if (!woken_)
        now_ = std::max(now_, deadline);
}

std::pair<TimingLoop*, Nanos> VirtualTime::nextLoop(Nanos until) const {
    std::pair<TimingLoop*, Nanos> next{nullptr, until};
    // The strict comparison lets the loop added first win a tie; the null check admits a deadline
    // exactly at the limit.
    for (TimingLoop* loop : loops_)
        if (const auto at = loop->nextDeadline(); at && *at <= until && (!next.first || *at < next.second))
            next = {loop, *at};
    return next;
}

namespace {

class VirtualWakeup final : public GuiWakeup {
public:
    VirtualWakeup(VirtualTime& time, std::function<void()> task)
        : time_(time), task_(std::make_shared<std::function<void()>>(std::move(task))) {}
    void request() override {
        // The queued action holds only a weak reference, so it finds nothing once the wakeup is
        // destroyed; the lock keeps the task alive while it runs.
        time_.post([task = std::weak_ptr(task_)] {
            if (const auto alive = task.lock())
                (*alive)();
        });
    }

private:
    VirtualTime& time_;
    std::shared_ptr<std::function<void()>> task_;
};

} // namespace

std::unique_ptr<GuiWakeup> VirtualTime::wakeup(std::function<void()> task) {
    return std::make_unique<VirtualWakeup>(*this, std::move(task));
}

void VirtualTime::post(Nanos at, std::function<void()> action) {
    posted_.push_back({at, nextOrder_++, std::move(action)});
}

// Runs the earliest thing due at or before `until` (time moves to its due moment). Timing loops win
// ties, then timers against posted actions, earlier-created timers against later ones.
bool VirtualTime::runNextDue(Nanos until) {
    const auto [loop, loopAt] = nextLoop(until);
    SimTimer* timer = nullptr;
    for (SimTimer* t : timers_)
        if (t->armed() && t->due() <= until && (!timer || t->due() < timer->due()))
            timer = t;
    auto post = std::min_element(posted_.begin(), posted_.end(), [](const Posted& a, const Posted& b) {
        return a.at < b.at || (a.at == b.at && a.order < b.order);
    });
    const bool postDue = post != posted_.end() && post->at <= until;
    if (loop && (!timer || loopAt <= timer->due()) && (!postDue || loopAt <= post->at)) {
        now_ = std::max(now_, loopAt);
        loop->runOnce();
        return true;
    }
    if (timer && (!postDue || timer->due() <= post->at)) {
        now_ = std::max(now_, timer->due());
        timer->fire();
        return true;
    }
    if (postDue) {
        now_ = std::max(now_, post->at);
        // Moved out and erased first, because the action may post again and so reallocate posted_.
        auto action = std::move(post->action);
        posted_.erase(post);
        action();
        return true;
    }
    return false;
}

Nanos VirtualTime::advanceWhile(const std::function<bool()>& condition, Nanos step, Nanos until) {
    // The condition is tested only between steps, and the last step may pass the limit: from 0 in
    // steps of 4 until 10 ends at 12. The step must be positive for time to progress.
    while (condition() && now_ < until)
        advance(step);
    return now_;
}

void VirtualTime::advanceTo(Nanos until) {
    while (runNextDue(until)) {
    }
    now_ = std::max(now_, until);
}

void VirtualTime::processEvents() {
    // Each timer due now ticks once; actions posted for now or earlier run. Handlers may pump
    // again (nested loops); the snapshot keeps one call from running forever.
    std::vector<SimTimer*> due;
    for (SimTimer* t : timers_)
        if (t->armed() && t->due() <= now_)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](SimTimer* a, SimTimer* b) { return a->due() < b->due(); });
    // An earlier handler may have destroyed, disabled or rescheduled a timer in the snapshot, so
    // its pointer is looked up in timers_ before it is used.
    for (SimTimer* t : due)
        if (std::find(timers_.begin(), timers_.end(), t) != timers_.end() && t->armed() && t->due() <= now_)
            t->fire();
    std::vector<Posted> ready;
    for (auto it = posted_.begin(); it != posted_.end();) {
        if (it->at <= now_) {
            // Ready actions leave posted_ before any runs, so what they post waits for a later
            // call. Timer handlers ran earlier, so their posts for now are included.
            ready.push_back(std::move(*it));
            it = posted_.erase(it);
        } else {
            ++it;
        }
    }
    // posted_ keeps posting order, so a stable sort by time alone preserves it among equals.
    std::stable_sort(ready.begin(), ready.end(),
                     [](const Posted& a, const Posted& b) { return a.at < b.at; });
    for (Posted& p : ready)
        p.action();
}
