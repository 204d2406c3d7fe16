// How true the square wave runs on this machine: the real wave engine, the absolute-deadline waiter
// and Qt's event pump (offscreen), with a recording line backend that stamps each RTS change with
// the monotonic clock. For each period and duty it prints the mean cycle over s1 + s2, the mean
// high time over s1, and the 99th percentile of |cycle - (s1 + s2)|, over 1000 cycles or 20 s.

#include "RealSeams.h"
#include "WaveEngine.h"
#include "WaveNumbers.h"
#include "sim/RecordingLines.h"
#include "sim/SimField.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Case {
    int periodMs;
    int dutyPercent;
};

struct Figures {
    int s1 = 0;
    int s2 = 0;
    std::size_t cycles = 0;
    double cycleRatio = 0;
    double highRatio = 0;
    double p50ErrorUs = 0;
    double p99ErrorUs = 0;
    double maxErrorUs = 0;
};

// 1000 whole cycles, or as many as 20 s hold.
constexpr std::int64_t kCycles = 1000;
constexpr std::int64_t kMaxRunMs = 20'000;

// Qt's event pump that also counts the loop's event rounds, one per cycle: OFF goes down in the
// round that ends cycle kCycles + 1, so whole cycles are counted however much the wave stretches.
class CountingPump final : public EventPump {
public:
    void processEvents() override {
        pump_.processEvents();
        if (++rounds_ == kCycles + 1 && onEnough)
            onEnough();
    }
    std::function<void()> onEnough;

private:
    QtEventPump pump_;
    std::int64_t rounds_ = 0;
};

void typeNumber(pulmark::WaveEngine& engine, int value) {
    engine.clearEntry();
    for (const char c : std::to_string(value))
        engine.appendDigit(c);
}

Figures run(const Case& c) {
    SystemClock clock;
    SystemTimerFactory timers;
    MonotonicWaiter waiter;
    CountingPump events;
    const int s1 = pulmark::halfTimeMs(c.dutyPercent, c.periodMs);
    const int s2 = pulmark::halfTimeMs(100 - c.dutyPercent, c.periodMs);
    const std::int64_t cycles = std::min<std::int64_t>(kCycles + 1, kMaxRunMs / (s1 + s2) + 1);
    RecordingLines lines(clock, static_cast<std::size_t>(2 * cycles + 64));
    SimField period(3, true), frequency(8, true), duty(2, true);
    pulmark::WaveEngine engine(lines, clock, timers, waiter, events, period, frequency, duty);
    engine.startUp();
    engine.selectPeriodEntry();
    typeNumber(engine, c.periodMs);
    engine.selectDutyEntry();
    typeNumber(engine, c.dutyPercent);

    events.onEnough = [&] { engine.turnOff(); };
    auto off = timers.createTimer();
    off->setInterval(kMaxRunMs);
    off->onTimeout = [&] { engine.turnOff(); };
    off->start();
    engine.turnOn();

    std::vector<Nanos> rises, falls;
    for (const RecordingLines::Event& e : lines.events()) {
        if (e.op != RecordingLines::Op::Signal)
            continue;
        if (e.level)
            rises.push_back(e.at);
        else if (falls.size() < rises.size())
            falls.push_back(e.at);
    }
    Figures f;
    f.s1 = s1;
    f.s2 = s2;
    if (rises.size() < 2)
        return f;
    f.cycles = rises.size() - 1;
    const double nominal = static_cast<double>(Nanos(std::chrono::milliseconds(s1 + s2)).count());
    std::vector<double> errors;
    double highSum = 0;
    for (std::size_t i = 0; i < f.cycles; ++i) {
        errors.push_back(std::abs(static_cast<double>((rises[i + 1] - rises[i]).count()) - nominal) / 1e3);
        highSum += static_cast<double>((falls[i] - rises[i]).count());
    }
    f.cycleRatio =
        static_cast<double>((rises.back() - rises.front()).count()) / nominal / static_cast<double>(f.cycles);
    f.highRatio = highSum / static_cast<double>(f.cycles) /
                  static_cast<double>(Nanos(std::chrono::milliseconds(s1)).count());
    std::sort(errors.begin(), errors.end());
    f.p50ErrorUs = errors[errors.size() / 2];
    f.p99ErrorUs =
        errors[std::min(errors.size() - 1,
                        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(errors.size()))) - 1)];
    f.maxErrorUs = errors.back();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("%-12s %8s %7s %14s %9s %13s %13s %13s\n", "period/duty", "s1+s2", "cycles", "cycle/(s1+s2)",
                "high/s1", "p50 |err| us", "p99 |err| us", "max |err| us");
    for (const Case& c : {Case{2, 50}, Case{10, 25}, Case{100, 50}, Case{500, 1}}) {
        const Figures f = run(c);
        std::printf("%4d ms/%2d%% %5d ms %7zu %14.5f %9.4f %13.1f %13.1f %13.1f\n", c.periodMs, c.dutyPercent,
                    f.s1 + f.s2, f.cycles, f.cycleRatio, f.highRatio, f.p50ErrorUs, f.p99ErrorUs,
                    f.maxErrorUs);
        std::fflush(stdout);
    }
    return 0;
}
