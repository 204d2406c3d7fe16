#pragma once

// Where the late edges' time went. The timing thread's waiter records every sleep (WakeTrace): the
// deadline it slept for, when it was meant to wake and when it woke, when its spin ended, and the
// thread's page faults and involuntary context switches. Each edge later than the player's bound
// after the deadline of the sleep before it is put down to one cause:
// - woke_late: the machine woke the thread after the deadline;
// - spin_stalled: it woke in time and its spin, which only reads the clock, ended late with no context
//   switch: the processor was taken from it (the host, or the kernel's interrupts);
// - preempted_spinning: the same with a context switch (another thread ran first);
// - after_wake: the work between its return and the edge (with the page faults it took, a fault
//   waiting for the process's memory map, which any thread that maps or unmaps memory holds, and the
//   times it was preempted meanwhile; with neither, the processor was taken as in a stalled spin);
// - no_timed_sleep: the step was already due when the thread came to it.
// Beside them, the processor time the host took from this machine during the run (steal, where the
// host reports it), and the timing thread's page faults outside its sleeps.

#include "EdgeAnalysis.h"
#include "RealSeams.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace bench {

// The processor time the host has taken from this machine so far, over all processors (/proc/stat).
inline Nanos stealTime() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    long long user, nice, system, idle, iowait, irq, softirq, steal = 0;
    if (!(stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || cpu != "cpu")
        return Nanos{0};
    return std::chrono::milliseconds(steal * 1000 / sysconf(_SC_CLK_TCK));
}

// Room for every sleep of a run of `duration` in steps no shorter than `shortest`.
inline std::size_t traceCapacity(Nanos duration, Nanos shortest) {
    return static_cast<std::size_t>(duration / shortest) * 3 + 1024;
}

// One TRACE line for scripts/bench.sh and the worst `worst` late edges, each with its sleep.
inline void printTrace(const char* who, const std::vector<Edge>& edges, const std::vector<Nanos>& lengths,
                       std::span<const WakeRecord> sleeps, Nanos steal, Nanos wall, std::size_t worst = 5) {
    long faultsOutsideSleeps = 0;
    for (std::size_t k = 1; k < sleeps.size(); ++k)
        faultsOutsideSleeps += sleeps[k].faultsAtEntry - sleeps[k - 1].faultsAtReturn;
    struct Late {
        Nanos at;
        const WakeRecord* sleep;
    };
    std::vector<Late> late;
    int wokeLate = 0, spinStalled = 0, preempted = 0, afterWake = 0, noSleep = 0;
    long faultsAfterWake = 0;
    long preemptionsAfterWake = 0;
    // What the thread met between a sleep's return and its next sleep: page faults, preemptions.
    struct Met {
        long faults = 0;
        long preemptions = 0;
    };
    const auto metAfter = [&](const WakeRecord* r) {
        const std::size_t next = static_cast<std::size_t>(r - sleeps.data()) + 1;
        return next < sleeps.size() ? Met{sleeps[next].faultsAtEntry - r->faultsAtReturn,
                                          sleeps[next].preemptionsAtEntry - r->preemptionsAtReturn}
                                    : Met{};
    };
    for (std::size_t k = 0; k < edges.size(); ++k) {
        // The last sleep that ended before the edge: the one for its deadline.
        const auto after = std::upper_bound(sleeps.begin(), sleeps.end(), edges[k].at,
                                            [](Nanos at, const WakeRecord& r) { return at < r.returned; });
        if (after == sleeps.begin())
            continue;
        const WakeRecord* sleep = &*std::prev(after);
        const Nanos bound = lateEdgeBound(lengths[k % lengths.size()]);
        if (edges[k].at - sleep->deadline <= bound)
            continue;
        late.push_back({edges[k].at, sleep});
        if (sleep->woke == Nanos{0}) {
            ++noSleep;
        } else if (sleep->woke > sleep->deadline) {
            ++wokeLate;
        } else if (sleep->returned - sleep->deadline > bound) {
            ++(sleep->preemptionsAtReturn > sleep->preemptionsAtEntry ? preempted : spinStalled);
        } else {
            ++afterWake;
            const Met met = metAfter(sleep);
            faultsAfterWake += met.faults;
            preemptionsAfterWake += met.preemptions;
        }
    }
    std::printf(
        "TRACE %s late=%zu woke_late=%d spin_stalled=%d preempted_spinning=%d after_wake=%d "
        "faults_after_wake=%ld preemptions_after_wake=%ld no_timed_sleep=%d faults_outside_sleeps=%ld "
        "steal_ms_per_s=%.2f\n",
        who, late.size(), wokeLate, spinStalled, preempted, afterWake, faultsAfterWake, preemptionsAfterWake,
        noSleep, faultsOutsideSleeps,
        wall.count() > 0 ? 1e3 * static_cast<double>(steal.count()) / static_cast<double>(wall.count())
                         : 0.0);
    std::sort(late.begin(), late.end(), [](const Late& a, const Late& b) {
        return a.at - a.sleep->deadline > b.at - b.sleep->deadline;
    });
    const auto us = [](Nanos n) { return static_cast<double>(n.count()) / 1e3; };
    for (std::size_t i = 0; i < late.size() && i < worst; ++i) {
        const WakeRecord& s = *late[i].sleep;
        const Nanos due = s.deadline;
        std::printf("  edge %.1f us late:", us(late[i].at - due));
        if (s.woke != Nanos{0})
            std::printf(" sleep meant to end at %+.1f us, woke %+.1f us,", us(s.sleepEnd - due),
                        us(s.woke - due));
        else
            std::printf(" no timed sleep%s,", s.interrupted ? " (woken)" : "");
        const Met met = metAfter(&s);
        std::printf(
            " returned %+.1f us, %ld preemptions while asleep or spinning; then %ld page faults and %ld "
            "preemptions before the edge\n",
            us(s.returned - due), s.preemptionsAtReturn - s.preemptionsAtEntry, met.faults, met.preemptions);
    }
    std::fflush(stdout);
}

} // namespace bench
