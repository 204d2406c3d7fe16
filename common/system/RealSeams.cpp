#include "RealSeams.h"

#include <QSocketNotifier>
#include <QTime>

#include <ctime>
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

} // namespace

SystemInterruptibleWaiter::SystemInterruptibleWaiter(Nanos leastSpin) : spin_(leastSpin) {}

void SystemInterruptibleWaiter::sleepUntil(Nanos deadline) {
    // steady_clock is CLOCK_MONOTONIC, and its waits are absolute on that clock.
    const auto at = [](Nanos n) {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(n));
    };
    const auto woken = [this] { return woken_.load(); };
    const SystemClock clock;
    {
        std::unique_lock lock(mutex_);
        if (deadline == Nanos::max()) {
            // Idle until woken: a run that starts now plays its first step without a further sleep.
            wakeUp_.wait(lock, woken);
            lastWake_ = clock.monotonic();
        } else if (const std::optional<Nanos> end = spin_.sleepEnd(clock.monotonic(), deadline, lastWake_)) {
            if (*end - clock.monotonic() > 2 * kFinalSleep)
                wakeUp_.wait_until(lock, at(*end - kFinalSleep), woken);
            // Only a sleep that began before its end really blocked.
            const bool ahead = clock.monotonic() < *end;
            if (!woken_ && !wakeUp_.wait_until(lock, at(*end), woken) && ahead) {
                lastWake_ = clock.monotonic();
                spin_.wokeLate(lastWake_ - *end);
            }
        }
    }
    while (!woken_.load(std::memory_order_relaxed) && clock.monotonic() < deadline) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    woken_ = false;
}

void SystemInterruptibleWaiter::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_one();
}

void QtGuiQueue::post(std::function<void()> task) {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}
