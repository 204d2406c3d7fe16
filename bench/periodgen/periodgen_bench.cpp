// How true the long-period generator's shortest wave (1 s periods, 500 ms halves) is when its line
// player plays it: the main window shown under the Qt event loop (on whatever QT_QPA_PLATFORM it is
// started with, offscreen by default), the player on its TimingThread, and RecordingLines stamped with
// the monotonic clock. In the same run, a reference: a bare loop sleeping to absolute deadlines
// (clock_nanosleep TIMER_ABSTIME, timer slack 1 ns) that toggles a variable at the same moments.
// Both are analysed alike (EdgeAnalysis.h): the mean half against 500 ms, p50 and p99 of
// |edge - grid| in µs, and the edges lost.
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
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr Nanos kHalf = 500ms;

// The generator as the program runs it, ON clicked with nothing entered: 500 ms halves.
std::vector<bench::Edge> playerRun(SystemSeams& seams, int edges, Nanos& gridStart,
                                   ThreadScheduling& scheduling, double& cpu) {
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
    std::vector<bench::Edge> out;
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
    std::vector<bench::Edge> played = playerRun(seams, edges, playerGrid, scheduling, cpu);
    // The edges asked for: quitting the application closes the window, whose shutdown lowers the line
    // once more.
    if (played.size() > static_cast<std::size_t>(edges))
        played.resize(static_cast<std::size_t>(edges));
    const std::vector<Nanos> lengths{kHalf};
    const bench::EdgeFigures player =
        bench::analyseEdges(played, playerGrid, lengths, bench::Grid::RestartsAfterLateEdge);
    if (!qEnvironmentVariableIsEmpty("BENCH_TIMING_ONLY")) {
        bench::printResult("lunnick_500ms_halves", player, scheduling.name(), cpu,
                           seams.timingWaiter.spinWindow());
        return 0;
    }
    const Nanos duration = kHalf * edges;
    const auto bareFigures = [&](const ThreadScheduling* under) {
        const bench::BareRun run = bench::bareLoop(lengths, duration, under);
        return bench::analyseEdges(run.edges, run.firstDue, lengths, bench::Grid::Fixed);
    };
    const bench::EdgeFigures reference = bareFigures(nullptr);
    std::printf("timing thread %s, %.2f %% of one processor\n", scheduling.name().c_str(), cpu);
    if (scheduling.realtime()) {
        const bench::EdgeFigures rt = bareFigures(&scheduling);
        std::printf("reference under %s: mean half %.6f, p50 %.1f us, p99 %.1f us, lost %lld\n",
                    scheduling.name().c_str(), rt.mean, rt.p50Us, rt.p99Us, rt.lost);
    }

    std::printf("%-26s %14s %14s\n", "", "player", "reference");
    std::printf("%-26s %14.6f %14.6f\n", "mean half / 500 ms", player.mean, reference.mean);
    std::printf("%-26s %14.1f %14.1f\n", "p50 |edge - grid| (us)", player.p50Us, reference.p50Us);
    std::printf("%-26s %14.1f %14.1f\n", "p99 |edge - grid| (us)", player.p99Us, reference.p99Us);
    std::printf("%-26s %14lld %14lld\n", "edges lost", player.lost, reference.lost);
    return 0;
}
