// How true the long-period generator's shortest wave (1 s periods, 500 ms halves) is when its line
// player plays it: the main window shown under the Qt event loop (on whatever QT_QPA_PLATFORM it is
// started with, offscreen by default), the player on its TimingThread, and RecordingLines stamped with
// the monotonic clock. In the same run, a reference: a bare loop sleeping to absolute deadlines
// (clock_nanosleep TIMER_ABSTIME, timer slack 1 ns) that toggles a variable at the same moments.
// Both are analysed alike: the mean half against 500 ms, p50 and p99 of |edge - grid| in µs (the
// grid: the first edge's deadline + k x 500 ms), and the levels lost (missing or out of turn).
//
// It also prints the scheduling the timing thread ran under and its share of one processor; where that
// was real time, a second reference runs under the same scheduling.
//
// Usage: periodgen_bench [edges]   (default 12 each, about 12 s in all; at least 2;
//                                   PERIODGEN_BENCH_EDGES does the same)

#include "EdgeAnalysis.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "PanelWidgets.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TimingThreadFigures.h"
#include "sim/RecordingLines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr Nanos kHalf = 500ms;

struct Edge {
    Nanos at;
    bool level;
};

struct Figures {
    double meanRatio = 0; // mean half / nominal
    double p50us = 0;
    double p99us = 0;
    int lost = 0;
};

// Edge k is due at gridStart + k x half and should set the level opposite to edge k - 1's, the
// first one high.
Figures analyse(const std::vector<Edge>& edges, Nanos gridStart, int expected) {
    Figures f;
    const std::size_t n = std::min(edges.size(), static_cast<std::size_t>(expected));
    f.lost = expected - static_cast<int>(n);
    std::vector<double> offsets;
    for (std::size_t k = 0; k < n; ++k) {
        if (edges[k].level != (k % 2 == 0))
            ++f.lost;
        offsets.push_back(
            std::fabs(static_cast<double>((edges[k].at - (gridStart + kHalf * k)).count()) / 1e3));
    }
    if (n < 2)
        return f;
    f.meanRatio = static_cast<double>((edges[n - 1].at - edges[0].at).count()) / static_cast<double>(n - 1) /
                  static_cast<double>(kHalf.count());
    std::sort(offsets.begin(), offsets.end());
    const auto rank = [&](double q) {
        return offsets[static_cast<std::size_t>(std::ceil(q * static_cast<double>(n))) - 1];
    };
    f.p50us = rank(0.5);
    f.p99us = rank(0.99);
    return f;
}

timespec toTimespec(Nanos t) {
    return {static_cast<time_t>(t / 1s), static_cast<long>((t % 1s).count())};
}

// The bare loop: sleeps to each absolute deadline and toggles, stamping each toggle.
std::vector<Edge> referenceRun(const Clock& clock, int edges, Nanos& gridStart) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<Edge> out;
    out.reserve(static_cast<std::size_t>(edges));
    gridStart = clock.monotonic() + kHalf;
    volatile bool level = false;
    for (int k = 0; k < edges; ++k) {
        const timespec due = toTimespec(gridStart + kHalf * k);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        level = !level;
        out.push_back({clock.monotonic(), level});
    }
    return out;
}

// The generator as the program runs it, ON clicked with nothing entered: 500 ms halves.
std::vector<Edge> playerRun(SystemSeams& seams, int edges, Nanos& gridStart, ThreadScheduling& scheduling,
                            double& cpu) {
    RecordingLines lines(seams.clock, static_cast<std::size_t>(edges) * 2 + 16);
    SystemLinePlayer timed(lines, seams);
    LinePlayer& player = timed.player;
    lunnick::PeriodModel model(lines, seams.clock, seams.timers, player);
    lunnick::MainWindow window(1, model);
    window.show();
    QApplication::processEvents();

    // The engine's own report handler, then the count and the first deadline.
    int reported = 0;
    player.onStep = [&, engineStep = player.onStep](const PlayedStep& s) {
        engineStep(s);
        if (s.index == 0)
            gridStart = s.scheduled;
        if (++reported >= edges)
            QApplication::quit();
    };
    const Nanos on = seams.clock.monotonic();
    const Nanos cpuAtOn = timed.timing.cpuTime();
    window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
    // Levels lost must not hold the benchmark forever.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kHalf * (edges + 4)), qApp,
                       &QApplication::quit);
    QApplication::exec();
    // OFF stops the player, so the record can be read; its own low is left out.
    const Nanos off = seams.clock.monotonic();
    cpu = cpuPercent(timed.timing.cpuTime() - cpuAtOn, off - on);
    scheduling = schedulingOf(timed.timing);
    model.engine.turnOff();
    std::vector<Edge> out;
    for (const auto& e : lines.events())
        if (e.op == RecordingLines::Op::Signal && e.at > on && e.at <= off)
            out.push_back({e.at, e.level});
    return out;
}

// A busy machine shows in the figures; the load tells how busy it was.
QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readLine().split(' ').mid(0, 3).join(' ');
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* edgesArg = argc > 1 ? argv[1] : std::getenv("PERIODGEN_BENCH_EDGES");
    // BENCH_SECONDS: two 500 ms halves a second.
    const int edges =
        edgesArg ? std::max(2, std::atoi(edgesArg)) : std::max(2, static_cast<int>(2 * benchSeconds(6.0)));

    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    SystemSeams seams;
    std::printf("lunnick: %d edges of 500 ms halves, player then reference, about %.0f s (%s, load %s)\n",
                edges, edges * 0.5 * 2 + 1, qPrintable(QApplication::platformName()),
                loadAverage().constData());
    std::fflush(stdout);

    Nanos playerGrid{0};
    ThreadScheduling scheduling;
    double cpu = 0;
    const std::vector<Edge> played = playerRun(seams, edges, playerGrid, scheduling, cpu);
    if (!qEnvironmentVariableIsEmpty("BENCH_TIMING_ONLY")) {
        // The edges asked for: quitting the application closes the window, whose shutdown lowers the
        // line once more.
        std::vector<bench::Edge> shared;
        for (std::size_t k = 0; k < played.size() && k < static_cast<std::size_t>(edges); ++k)
            shared.push_back({played[k].at, played[k].level});
        bench::printResult(
            "lunnick_500ms_halves",
            bench::analyseEdges(shared, playerGrid, {kHalf}, bench::Grid::RestartsAfterLateEdge),
            scheduling.name(), cpu, seams.timingWaiter.spinWindow());
        return 0;
    }
    const Figures player = analyse(played, playerGrid, edges);
    Nanos referenceGrid{0};
    const Figures reference = analyse(referenceRun(seams.clock, edges, referenceGrid), referenceGrid, edges);
    // The real-time reference runs on a thread of its own, which takes the timing thread's scheduling.
    Figures realtimeReference;
    bool realtimeReferenceRan = false;
    if (scheduling.realtime()) {
        std::thread([&] {
            if (!takeScheduling(scheduling))
                return;
            Nanos grid{0};
            realtimeReference = analyse(referenceRun(seams.clock, edges, grid), grid, edges);
            realtimeReferenceRan = true;
        }).join();
    }
    std::printf("timing thread %s, %.2f %% of one processor\n", scheduling.name().c_str(), cpu);
    if (realtimeReferenceRan)
        std::printf("reference under %s: mean half %.6f, p50 %.1f us, p99 %.1f us, lost %d\n",
                    scheduling.name().c_str(), realtimeReference.meanRatio, realtimeReference.p50us,
                    realtimeReference.p99us, realtimeReference.lost);

    std::printf("%-26s %14s %14s\n", "", "player", "reference");
    std::printf("%-26s %14.6f %14.6f\n", "mean half / 500 ms", player.meanRatio, reference.meanRatio);
    std::printf("%-26s %14.1f %14.1f\n", "p50 |edge - grid| (us)", player.p50us, reference.p50us);
    std::printf("%-26s %14.1f %14.1f\n", "p99 |edge - grid| (us)", player.p99us, reference.p99us);
    std::printf("%-26s %14d %14d\n", "levels lost", player.lost, reference.lost);
    return 0;
}
