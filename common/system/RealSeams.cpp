#include "RealSeams.h"

#include <QSocketNotifier>
#include <QTime>
#include <QTimer>

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

timespec toTimespec(Nanos n) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(n.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(n.count() % 1'000'000'000);
    return ts;
}

// Qt's own timers round every wait up to a whole millisecond and never catch up, which stretches
// a 1 ms step by some 10 %. A periodic timerfd keeps the kernel's absolute grid instead; a late
// wake-up reads several expirations and still gives one tick.
class PreciseTimer final : public Timer {
public:
    PreciseTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expired(); });
        }
    }
    ~PreciseTimer() override {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

    void setInterval(std::int64_t ms) override {
        if (ms == interval_)
            return;
        interval_ = ms;
        if (enabled_)
            arm();
    }
    std::int64_t interval() const override { return interval_; }
    void setEnabled(bool enabled) override {
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        arm();
    }
    bool isEnabled() const override { return enabled_; }

private:
    void arm() {
        if (fd_ < 0)
            return;
        itimerspec schedule{};
        if (enabled_ && interval_ > 0) {
            schedule.it_value = toTimespec(std::chrono::milliseconds(interval_));
            schedule.it_interval = schedule.it_value;
        }
        timerfd_settime(fd_, 0, &schedule, nullptr);
        drain();
    }
    bool drain() {
        std::uint64_t expirations = 0;
        return ::read(fd_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0;
    }
    void expired() {
        if (drain() && enabled_ && onTimeout)
            onTimeout();
    }

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::int64_t interval_ = 1000;
    bool enabled_ = false;
};

} // namespace

Nanos SystemClock::monotonic() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
}

int SystemClock::secondsDigit() const {
    return QTime::currentTime().second() % 10;
}

std::unique_ptr<Timer> SystemTimerFactory::createTimer() {
    return std::make_unique<PreciseTimer>();
}

namespace {

// A long sleep lets the processor idle deeply and wakes late; ending it a little early and finishing
// with a short one keeps the edge close to its deadline.
constexpr Nanos kFinalSleep = std::chrono::microseconds(1000);

// The lateness this process has seen lately, kept by every waiter as it learns, so a new one
// (the next run's) starts from it rather than from nothing.
std::atomic<Nanos::rep> seenLateness{SpinWindow::kUnknownLateness.count()};

// Sleeps while the count of wakes is still `seen`, until `until` (monotonic, absolute) or for good.
// True when the time ran out.
bool futexSleep(std::atomic<std::uint32_t>& wakes, std::uint32_t seen, const Nanos* until) {
    timespec ts{};
    if (until) {
        ts.tv_sec = static_cast<time_t>(until->count() / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(until->count() % 1'000'000'000);
    }
    // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC.
    const long r = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes), FUTEX_WAIT_BITSET_PRIVATE,
                           seen, until ? &ts : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    return r != 0 && errno == ETIMEDOUT;
}

// The calling thread's minor page faults and involuntary context switches so far.
void threadUsage(long& faults, long& preemptions) {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    faults = usage.ru_minflt;
    preemptions = usage.ru_nivcsw;
}

} // namespace

SystemInterruptibleWaiter::SystemInterruptibleWaiter(Nanos least)
    : spin_(Nanos(seenLateness.load(std::memory_order_relaxed)), least) {
    window_ = spin_.window().count();
}

void SystemInterruptibleWaiter::sleepUntil(Nanos deadline) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    const SystemClock clock;
    const auto woken = [this] { return wakes_.load(std::memory_order_acquire) != wakesSeen_; };
    WakeRecord record{deadline};
    if (trace_)
        threadUsage(record.faultsAtEntry, record.preemptionsAtEntry);
    if (deadline == Nanos::max()) {
        // Idle until woken: a run that starts now plays its first step without a further sleep.
        while (!woken())
            futexSleep(wakes_, wakesSeen_, nullptr);
        lastWake_ = clock.monotonic();
    } else if (const std::optional<Nanos> end = spin_.sleepEnd(clock.monotonic(), deadline, lastWake_)) {
        // Only a sleep that began before its end really blocked. The last one tells how late the
        // machine woke the thread: the final one as a rule, or the long one before it when that
        // woke so late that no time was left for the final one.
        bool ahead = false;
        bool timedOut = false;
        Nanos sleptUntil{0};
        const auto sleepTo = [&](const Nanos& until) {
            while (!woken() && clock.monotonic() < until) {
                ahead = true;
                timedOut = futexSleep(wakes_, wakesSeen_, &until);
                sleptUntil = until;
            }
        };
        if (*end - clock.monotonic() > 2 * kFinalSleep)
            sleepTo(*end - kFinalSleep);
        sleepTo(*end);
        if (ahead && timedOut && !woken()) {
            lastWake_ = clock.monotonic();
            record.sleepEnd = sleptUntil;
            record.woke = lastWake_;
            spin_.wokeLate(lastWake_ - sleptUntil);
            window_.store(spin_.window().count(), std::memory_order_relaxed);
            seenLateness.store(spin_.lateness().count(), std::memory_order_relaxed);
        }
    }
    while (!woken() && clock.monotonic() < deadline) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    const std::uint32_t wakes = wakes_.load(std::memory_order_acquire);
    if (trace_) {
        record.returned = clock.monotonic();
        record.interrupted = wakes != wakesSeen_;
        threadUsage(record.faultsAtReturn, record.preemptionsAtReturn);
        trace_->add(record);
    }
    wakesSeen_ = wakes;
}

void SystemInterruptibleWaiter::wake() {
    wakes_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

namespace {

class EventFdWakeup final : public GuiWakeup {
public:
    explicit EventFdWakeup(std::function<void()> task)
        : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), task_(std::move(task)) {
        if (fd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            // While the gap lasts, the descriptor is not watched; a request made meanwhile leaves it
            // readable, and the task runs as soon as it is watched again.
            gap_.setSingleShot(true);
            gap_.setTimerType(Qt::PreciseTimer);
            gap_.setInterval(QtGuiQueue::kLeastGap);
            QObject::connect(&gap_, &QTimer::timeout, [this] { notifier_->setEnabled(true); });
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
                eventfd_t count = 0;
                if (eventfd_read(fd_, &count) != 0 || !task_)
                    return;
                notifier_->setEnabled(false);
                gap_.start();
                // The task may destroy this wakeup.
                task_();
            });
        }
    }
    ~EventFdWakeup() override {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    EventFdWakeup(const EventFdWakeup&) = delete;
    EventFdWakeup& operator=(const EventFdWakeup&) = delete;

    void request() override {
        if (fd_ >= 0)
            eventfd_write(fd_, 1);
        else
            // No descriptor left for an eventfd: Qt's own queue still delivers, at the cost of its lock.
            QMetaObject::invokeMethod(&receiver_, task_, Qt::QueuedConnection);
    }

private:
    int fd_;
    std::function<void()> task_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer gap_;
    // Calls posted to it are dropped with it.
    QObject receiver_;
};

} // namespace

std::unique_ptr<GuiWakeup> QtGuiQueue::wakeup(std::function<void()> task) {
    return std::make_unique<EventFdWakeup>(std::move(task));
}

void QtGuiQueue::post(std::function<void()> task) {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}
