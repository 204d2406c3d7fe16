// How fast the meter samples on its sampling thread, and how well it counts. For each input
// frequency the simulator's square wave (50 % duty, on the monotonic clock) is measured over full
// second ticks, after the tick that ends the partial first second, with the real main window shown
// (its rows repainted at every tick), engine, sampling thread, second-tick timer and Qt event loop,
// on the Qt platform the run is given (offscreen when none is; xcb under an X server paints). Beside each
// reading stands the longest time between two of its samples: a gap longer than half a period of the wave
// loses edges, and the meter marks such a reading uncertain (a ? after it). A bare loop of clock reads first
// shows how much this machine holds up a busy thread by itself, and after each frequency a bare thread
// reading the same simulated port for as many seconds, with no Qt, engine or window around, gives the
// reference: the edges this machine lets a sampling loop count at that frequency. Takes about 70 s.
//   freqmeter_bench [second ticks per frequency, default 5; 1 for a quick run]

#include "LibraryPortIo.h"
#include "MainWindow.h"
#include "MeterEngine.h"
#include "RealSeams.h"
#include "SystemSamplingThread.h"
#include "UartRegisters.h"
#include "brenlo_sim.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

double seconds(Nanos d) {
    return std::chrono::duration<double>(d).count();
}

double microseconds(Nanos d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

Nanos processorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto time = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

// How much a bare loop of clock reads stands still on this machine, with no Qt, port or second
// thread: the share of its time spent in gaps over 10 us.
void printMachineStalls(const SystemClock& clock) {
    constexpr Nanos kProbe = 2s;
    constexpr Nanos kNoticeable = 10us;
    const Nanos start = clock.monotonic();
    Nanos previous = start;
    Nanos stalled{0};
    Nanos longest{0};
    long stalls = 0;
    for (Nanos now = start; now - start < kProbe; now = clock.monotonic()) {
        const Nanos gap = now - previous;
        if (gap > kNoticeable) {
            stalled += gap;
            ++stalls;
        }
        longest = std::max(longest, gap);
        previous = now;
    }
    std::printf("machine: a bare loop of clock reads spent %.3f %% of its time in gaps over 10 us "
                "(%ld gaps, longest %.0f us)\n",
                100 * seconds(stalled) / seconds(kProbe), stalls, microseconds(longest));
}

// The simulated wave's rising edges between `from` and `to`: it rises at `waveStart` and every period
// after it.
double risingEdges(Nanos waveStart, Nanos from, Nanos to, double hz) {
    return std::floor(seconds(to - waveStart) * hz) - std::floor(seconds(from - waveStart) * hz);
}

// The reference: a bare thread reading the modem status through the same port library for `duration`
// and counting its bit 6's rising edges; returns the share of the wave's rising edges it missed.
double bareSamplingLostPercent(brenlo::PortIo& portIo, const SystemClock& clock, double hz, Nanos duration) {
    Nanos first{0};
    Nanos last{0};
    Nanos waveStart{0};
    std::uint64_t counted = 0;
    std::thread thread([&] {
        waveStart = clock.monotonic();
        brenlo_sim_set_wave(hz, 50);
        first = clock.monotonic();
        bool high = portIo.read(brenlo::kCom1Base + brenlo::kModemStatus) & brenlo::kRingIndicator;
        for (last = first; last - first < duration; last = clock.monotonic()) {
            const bool now = portIo.read(brenlo::kCom1Base + brenlo::kModemStatus) & brenlo::kRingIndicator;
            counted += now && !high;
            high = now;
        }
    });
    thread.join();
    const double expected = risingEdges(waveStart, first, last, hz);
    return expected > 0 ? 100 * (expected - static_cast<double>(counted)) / expected : 0;
}

struct Reading {
    std::uint64_t count;
    std::uint64_t samples;
    Nanos longestGap;
    bool certain;
};

// Measures each frequency in turn from the second ticks, then closes the meter and ends the
// event loop.
class Bench {
public:
    Bench(brenlo::MeterEngine& engine, brenlo::PortIo& portIo, const SystemClock& clock,
          std::vector<double> frequencies, int ticks)
        : engine_(engine), portIo_(portIo), clock_(clock), frequencies_(std::move(frequencies)),
          ticks_(ticks) {
        QObject::connect(&engine_, &brenlo::MeterEngine::secondTicked, [this] { secondTick(); });
    }

    // The second tick runs on its own phase: the wave is set a quarter second after the first tick,
    // so a 1 Hz edge falls mid-second and not on a tick, where a tick's jitter would move it between
    // readings. Readings begin at the second tick.
    void startNext() {
        ticksSinceStart_ = 0;
        readings_.clear();
        engine_.startMeasuring();
    }

    double samplesPerSecond() const { return totalSamples_ / totalSeconds_; }

private:
    void secondTick() {
        if (!engine_.measuring())
            return;
        if (++ticksSinceStart_ == 1) {
            QTimer::singleShot(250ms, Qt::PreciseTimer, [this] {
                waveStart_ = clock_.monotonic();
                brenlo_sim_set_wave(frequencies_[next_], 50);
            });
            return;
        }
        if (ticksSinceStart_ == 2) {
            firstTickAt_ = clock_.monotonic();
            processorAtFirstTick_ = processorTime();
            return;
        }
        readings_.push_back({engine_.secondCount(), engine_.secondSamples(), engine_.secondLongestGap(),
                             engine_.secondCertain()});
        if (static_cast<int>(readings_.size()) < ticks_)
            return;
        const Nanos lastTickAt = clock_.monotonic();
        const Nanos processor = processorTime() - processorAtFirstTick_;
        engine_.stopMeasuring();
        print(lastTickAt, processor);
        if (++next_ < frequencies_.size()) {
            startNext();
        } else {
            engine_.shutDown();
            QCoreApplication::quit();
        }
    }

    void print(Nanos lastTickAt, Nanos processor) {
        const double hz = frequencies_[next_];
        const double elapsed = seconds(lastTickAt - firstTickAt_);
        const double expected = risingEdges(waveStart_, firstTickAt_, lastTickAt, hz);
        std::uint64_t counted = 0;
        std::uint64_t samples = 0;
        std::printf("%7.0f Hz ", hz);
        for (const Reading& r : readings_) {
            std::printf(" %6llu%c(%4.0f us)", static_cast<unsigned long long>(r.count), r.certain ? ' ' : '?',
                        microseconds(r.longestGap));
            counted += r.count;
            samples += r.samples;
        }
        if (expected > 0)
            std::printf("  lost %7.3f %%", 100 * (expected - static_cast<double>(counted)) / expected);
        else
            std::printf("  lost       - "); // no edge fell into the readings' time
        std::printf("  %6.2f M samples/s  cpu %3.0f %%", static_cast<double>(samples) / elapsed / 1e6,
                    100 * seconds(processor) / elapsed);
        // The meter is stopped and the GUI thread waits here: the reference has the machine to itself.
        if (hz >= 1000)
            std::printf("  | bare loop lost %7.3f %%\n",
                        bareSamplingLostPercent(portIo_, clock_, hz, std::chrono::seconds(ticks_)));
        else
            std::printf("  | bare loop lost       -\n"); // too few edges to tell
        std::fflush(stdout);
        totalSamples_ += static_cast<double>(samples);
        totalSeconds_ += elapsed;
    }

    brenlo::MeterEngine& engine_;
    brenlo::PortIo& portIo_;
    const SystemClock& clock_;
    const std::vector<double> frequencies_;
    const int ticks_;
    std::size_t next_ = 0;
    Nanos waveStart_{0};
    int ticksSinceStart_ = 0;
    Nanos firstTickAt_{0};
    Nanos processorAtFirstTick_{0};
    std::vector<Reading> readings_;
    double totalSamples_ = 0;
    double totalSeconds_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("Brenlo sampling on the simulator: platform %s, %d second ticks per frequency, "
                "load average %.2f\n",
                qPrintable(QApplication::platformName()), ticks, load[0]);
    SystemClock clock;
    // Before the second tick starts: a probe that holds up the event loop would make its next tick late.
    printMachineStalls(clock);

    SystemTimerFactory timers;
    brenlo::SystemSamplingThread samplingThread;
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model(portIo, brenlo::kCom1Base, clock, timers, samplingThread);
    brenlo::MainWindow window(model);
    window.show();
    brenlo::MeterEngine& engine = model.engine;
    std::printf("readings, ? where the meter marked one uncertain, each with the longest gap between two of "
                "its samples; edges lost; sampling "
                "rate; processor share of the whole program | edges a bare sampling loop lost in as long\n");
    Bench bench(engine, portIo, clock, {1, 1'000, 10'000, 20'000, 50'000, 100'000}, ticks);
    QTimer::singleShot(0, [&] { bench.startNext(); });
    QApplication::exec();
    std::printf("samples per second over all frequencies: %.2f M\n", bench.samplesPerSecond() / 1e6);
    return 0;
}
