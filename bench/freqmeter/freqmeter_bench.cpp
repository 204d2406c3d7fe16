// How fast the measurement loop samples, and how well it counts: for each input frequency the
// simulator's square wave (50 % duty, on the monotonic clock) is measured over five full second
// ticks, after the tick that ends the partial first second. Prints the figures; takes a minute or so.
// The loop has the processor to itself only on an idle machine: a pause longer than half a period
// of the wave loses edges, so each line also shows the processor share the loop got and its
// longest pause between two reads.
//   freqmeter_bench [highest frequency to try, Hz]

#include "MeterEngine.h"
#include "PortIo.h"
#include "RealSeams.h"
#include "brenlo_sim.h"
#include "sim/SimField.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kTicks = 5;

struct Reading {
    double hz;
    std::vector<std::uint64_t> counts;
    double samplesPerSecond;
    double worstError;   // largest |count - hz| / hz of the five
    bool within1Percent; // every count within 1 % of hz, give or take the one count any counter may be off
    double cpuShare;     // processor time the loop got over wall time: below 1 on a busy machine
    double longestGapUs;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Reading measure(brenlo::MeterEngine& engine, const SystemClock& clock, double hz) {
    brenlo_sim_set_wave(hz, 50);
    Reading r{hz, {}, 0, 0, false, 0, 0};
    int ticks = 0;
    Nanos firstTickAt{};
    double cpuAtFirstTick = 0;
    std::uint64_t readsAtFirstTick = 0;
    engine.onSecondTick = [&] {
        if (ticks++ == 0) {
            firstTickAt = clock.monotonic();
            cpuAtFirstTick = cpuSeconds();
            readsAtFirstTick = brenlo_sim_reads();
            return;
        }
        r.counts.push_back(engine.secondCount());
        if (static_cast<int>(r.counts.size()) == kTicks) {
            const double seconds = std::chrono::duration<double>(clock.monotonic() - firstTickAt).count();
            r.samplesPerSecond = static_cast<double>(brenlo_sim_reads() - readsAtFirstTick) / seconds;
            r.cpuShare = (cpuSeconds() - cpuAtFirstTick) / seconds;
            engine.stopMeasuring();
        }
    };
    engine.startMeasuring();
    r.longestGapUs = static_cast<double>(brenlo_sim_longest_gap_ns()) / 1000;
    for (std::uint64_t c : r.counts)
        r.worstError = std::max(r.worstError, std::abs(static_cast<double>(c) - hz) / hz);
    r.within1Percent = std::all_of(r.counts.begin(), r.counts.end(), [hz](std::uint64_t c) {
        return std::abs(static_cast<double>(c) - hz) <= 1 + 0.01 * hz;
    });
    return r;
}

// How much a bare loop of clock reads is held up on this machine, with no Qt and no port at all:
// what the measurement loop cannot do better than.
void printMachineNoise(const SystemClock& clock) {
    constexpr auto kProbe = std::chrono::seconds(2);
    constexpr Nanos kNoticeable = std::chrono::microseconds(10);
    const Nanos start = clock.monotonic();
    Nanos previous = start;
    Nanos paused{};
    Nanos longest{};
    for (Nanos now = start; now - start < kProbe; now = clock.monotonic()) {
        const Nanos gap = now - previous;
        if (gap > kNoticeable)
            paused += gap;
        longest = std::max(longest, gap);
        previous = now;
    }
    std::printf("machine: a bare loop of clock reads stood still %.1f ms per second in pauses over 10 us, "
                "longest %.0f us\n",
                std::chrono::duration<double, std::milli>(paused).count() / 2,
                std::chrono::duration<double, std::micro>(longest).count());
}

void print(const Reading& r) {
    std::printf("%9.0f Hz  %9.0f samples/s  counts", r.hz, r.samplesPerSecond);
    for (std::uint64_t c : r.counts)
        std::printf(" %7llu", static_cast<unsigned long long>(c));
    std::printf("  worst %7.3f %%  cpu %3.0f %%  longest pause %6.0f us\n", 100 * r.worstError,
                100 * r.cpuShare, r.longestGapUs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double ceiling = argc > 1 ? std::atof(argv[1]) : 400'000;

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf(
        "Brenlo measurement loop on the simulator: %d second ticks per frequency, load average %.2f\n",
        kTicks, load[0]);
    SystemSeams seams;
    // Before the second tick starts: a probe that holds up the event loop would make its next tick late.
    printMachineNoise(seams.clock);
    brenlo::LibraryPortIo port;
    SimField frequencyRow(4);
    SimField periodRow(4);
    brenlo::MeterEngine engine(port, brenlo::kCom1Base, seams.timers, seams.events, frequencyRow, periodRow);
    engine.startUp();

    std::vector<double> frequencies{1, 1'000, 10'000, 20'000, 50'000};
    for (double hz = 100'000; hz <= ceiling; hz += 25'000)
        frequencies.push_back(hz);

    // Every frequency up to 50 kHz is measured; above, the first one out of 1 % ends the search.
    std::vector<Reading> readings;
    double highestWithin1Percent = 0;
    bool allWithin = true;
    for (double hz : frequencies) {
        readings.push_back(measure(engine, seams.clock, hz));
        print(readings.back());
        allWithin = allWithin && readings.back().within1Percent;
        if (allWithin)
            highestWithin1Percent = hz;
        else if (hz >= 100'000)
            break;
    }

    double slowest = readings.front().samplesPerSecond;
    for (const Reading& r : readings)
        slowest = std::min(slowest, r.samplesPerSecond);
    const auto& at1k = readings[1].counts;
    const auto [min1k, max1k] = std::minmax_element(at1k.begin(), at1k.end());
    std::printf("loop rate: at least %.0f samples/s\n", slowest);
    std::printf("1 kHz: counts %llu to %llu (target within 1 of 1000)\n",
                static_cast<unsigned long long>(*min1k), static_cast<unsigned long long>(*max1k));
    std::printf("10 kHz: worst error %.3f %% (target 0.1 %%)\n", 100 * readings[2].worstError);
    std::printf("highest frequency counted within 1 %% (+-1 count): %.0f Hz (target 100000 Hz)\n",
                highestWithin1Percent);
    engine.shutDown();
    return 0;
}
