#pragma once

// One analysis of edges for every generator's benchmark and for the bare loop beside them: each
// edge against its grid, the mean step over its nominal length for the whole run and for its first
// second, p50, p99 and max of |edge - grid|, the edges lost (how many steps of the nominal grid the
// run fell behind by its end) and the edges later than the player's bound (where its grid starts
// again; for the bare loop, where it would have). A generator's grid starts again from an edge later than the
// player's bound (as the player's does); the bare loop's grid is fixed, so it makes up for late edges.

#include "LinePlayer.h"
#include "TimingThreadFigures.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct Edge {
    Nanos at;
    bool level;
};

enum class Grid { RestartsAfterLateEdge, Fixed };

struct EdgeFigures {
    std::size_t edges = 0;
    double mean = 0;            // mean step ÷ nominal, whole run
    double meanFirstSecond = 0; // the same over the first second
    double p50Us = 0;           // of |edge - grid|
    double p99Us = 0;
    double maxUs = 0;
    long long lost = 0;
    long long lateBeyondBound = 0;
};

// `lengths`: the nominal time from each edge to the next, repeating (one entry for 1 ms steps, two
// for a wave's halves); edge 0 was due at `firstDue`.
inline EdgeFigures analyseEdges(const std::vector<Edge>& edges, Nanos firstDue,
                                const std::vector<Nanos>& lengths, Grid kind) {
    EdgeFigures f;
    f.edges = edges.size();
    if (edges.size() < 2)
        return f;
    std::vector<double> errors;
    errors.reserve(edges.size());
    Nanos grid = firstDue;
    Nanos nominal{0};
    Nanos nominalFirstSecond{0};
    std::size_t lastInFirstSecond = 0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const Nanos length = lengths[k % lengths.size()];
        errors.push_back(std::abs(static_cast<double>((edges[k].at - grid).count())) / 1e3);
        f.lateBeyondBound += edges[k].at - grid > lateEdgeBound(length);
        grid = kind == Grid::Fixed ? grid + length : deadlineAfter(grid, edges[k].at, length);
        if (k + 1 < edges.size()) {
            nominal += length;
            if (edges[k + 1].at - edges.front().at <= std::chrono::seconds(1)) {
                nominalFirstSecond += length;
                lastInFirstSecond = k + 1;
            }
        }
    }
    const auto ratio = [](Nanos actual, Nanos expected) {
        return expected.count() > 0
                   ? static_cast<double>(actual.count()) / static_cast<double>(expected.count())
                   : 0.0;
    };
    const Nanos span = edges.back().at - edges.front().at;
    f.mean = ratio(span, nominal);
    f.meanFirstSecond = ratio(edges[lastInFirstSecond].at - edges.front().at, nominalFirstSecond);
    const double meanLength = static_cast<double>(nominal.count()) / static_cast<double>(edges.size() - 1);
    f.lost = std::llround(static_cast<double>((span - nominal).count()) / meanLength);
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[static_cast<std::size_t>(q * static_cast<double>(errors.size() - 1))];
    };
    f.p50Us = at(0.5);
    f.p99Us = at(0.99);
    f.maxUs = errors.back();
    return f;
}

// One line that scripts/bench.sh gathers into its table; `spin`: the spin window the waiter had
// learned by the end.
inline void printResult(const char* who, const EdgeFigures& f, std::string scheduling, double cpuPercent,
                        Nanos spin = Nanos{0}) {
    std::replace(scheduling.begin(), scheduling.end(), ' ', '_');
    std::printf("RESULT %s edges=%zu mean=%.5f mean1s=%.5f p99us=%.1f maxus=%.1f lost=%lld sched=%s cpu=%.1f "
                "spinus=%.1f\n",
                who, f.edges, f.mean, f.meanFirstSecond, f.p99Us, f.maxUs, f.lost, scheduling.c_str(),
                cpuPercent, static_cast<double>(spin.count()) / 1e3);
    std::fflush(stdout);
}

inline timespec toTimespec(Nanos t) {
    return {static_cast<time_t>(t.count() / 1'000'000'000), static_cast<long>(t.count() % 1'000'000'000)};
}

inline Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + Nanos(ts.tv_nsec);
}

// The reference: a bare thread on absolute deadlines with a timer slack of 1 ns, toggling a variable
// at the nominal lengths (edge k begins an interval of lengths[k], as analyseEdges reads them; the first
// is due one lengths[0] after the start) and stamping each toggle; under `scheduling` where given (and where
// it can be had: otherwise no edges).
struct BareRun {
    Nanos firstDue{0};
    std::vector<Edge> edges;
};

inline BareRun bareLoop(const std::vector<Nanos>& lengths, Nanos duration,
                        const ThreadScheduling* scheduling = nullptr) {
    BareRun run;
    std::thread thread([&] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        if (scheduling && !takeScheduling(*scheduling))
            return;
        run.edges.reserve(static_cast<std::size_t>(duration / lengths.front()) + 8);
        volatile bool level = false;
        const Nanos start = monotonicNow();
        run.firstDue = start + lengths.front();
        Nanos deadline = run.firstDue;
        for (std::size_t k = 0; deadline - start <= duration; ++k) {
            const timespec ts = toTimespec(deadline);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
            level = !level;
            run.edges.push_back({monotonicNow(), level});
            deadline += lengths[k % lengths.size()];
        }
    });
    thread.join();
    return run;
}

} // namespace bench
