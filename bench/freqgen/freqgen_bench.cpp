// How true the square wave runs on this machine: the real main window, shown, on the platform the
// program is started with (offscreen when none is set), its wave engine, the line player on a real
// timing thread, and recording lines that stamp each RTS change with the monotonic clock. Beside
// each case runs a reference: a bare loop on absolute deadlines (clock_nanosleep, timer slack 1)
// toggling a variable at the same intervals, analysed the same way. Per case it prints:
// - the mean half over its nominal length;
// - p50 and p99 of |edge - grid|, each against its own grid from where its first edge was due (for
//   the wave, the deadline the engine gave its first step): the wave's grid starts again from an edge later
//   than the player's lateness bound, the reference's never does, so the reference makes up for late edges;
// - the edges lost (halves of the nominal grid the run fell behind by its end);
// - the edges later than the player's bound (for the wave, where its grid started again; for the
//   reference, where it would have).
// During the 495 ms halves it also times how long an update() takes to reach the window's paint and
// a posted call to run on the GUI thread.
//
// It also prints the scheduling the timing thread ran under and its share of one processor; where that
// was real time, a second reference runs under the same scheduling.
//
// Usage: freqgen_bench [seconds per case, default BENCH_SECONDS or 3; 0.3 makes a quick smoke run]
// BENCH_TIMING_ONLY=1 runs only the 2 ms period at 50 % (1 ms halves), and prints its RESULT line and
// the trace of the timing thread (TimingTrace.h).

#include "BusContext.h"
#include "EdgeAnalysis.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TimingThreadFigures.h"
#include "TimingTrace.h"
#include "WaveNumbers.h"
#include "sim/RecordingLines.h"
#include "sim/SimField.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Case {
    int periodMs;
    int dutyPercent;
};

// The largest delays seen from a request on the GUI thread to its being served, in µs.
struct Responsiveness {
    int probes = 0;
    double paintUs = 0;
    double postedUs = 0;
};

// Asks for a repaint and posts a call 100 ms into each long half; notes when each is served.
class RepaintProbe : public QObject {
public:
    RepaintProbe(QWidget& window, const SystemClock& clock) : window_(window), clock_(clock) {
        window_.installEventFilter(this);
    }
    void probe() {
        ++result.probes;
        const Nanos asked = clock_.monotonic();
        paintAsked_ = asked;
        window_.update();
        QMetaObject::invokeMethod(
            &window_, [this, asked] { result.postedUs = std::max(result.postedUs, elapsedUs(asked)); },
            Qt::QueuedConnection);
    }
    Responsiveness result;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && paintAsked_) {
            result.paintUs = std::max(result.paintUs, elapsedUs(*paintAsked_));
            paintAsked_.reset();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    double elapsedUs(Nanos since) const {
        return static_cast<double>((clock_.monotonic() - since).count()) / 1e3;
    }
    QWidget& window_;
    const SystemClock& clock_;
    std::optional<Nanos> paintAsked_;
};

struct CaseResult {
    bench::EdgeFigures wave;
    bench::EdgeFigures reference;
    Responsiveness gui;
    ThreadScheduling scheduling;
    double cpuPercent = 0;
    bench::EdgeFigures realtimeReference;
};

CaseResult run(const Case& c, Nanos minDuration, bool timingOnly) {
    const Nanos high = std::chrono::milliseconds(pulmark::halfTimeMs(c.dutyPercent, c.periodMs));
    const Nanos low = std::chrono::milliseconds(pulmark::halfTimeMs(100 - c.dutyPercent, c.periodMs));
    const std::vector<Nanos> lengths{high, low};
    const Nanos duration = std::max(minDuration, 3 * (high + low));
    SystemSeams seams;
    // Room for more edges than the run should have: a record that grows would allocate on the timing thread.
    RecordingLines lines(seams.clock, static_cast<std::size_t>(3 * (duration / (high + low)) + 256));
    WakeTrace trace(bench::traceCapacity(duration, std::min(high, low)));
    seams.timingWaiter.traceInto(&trace);
    SystemLinePlayer timed(lines, seams);
    pulmark::WaveModel model(lines, seams.clock, seams.timers, timed.player);
    pulmark::MainWindow window(1, model);
    window.show();
    pulmark::WaveEngine& engine = model.engine;
    engine.selectPeriodEntry();
    typeOnKeypad(engine, static_cast<unsigned long long>(c.periodMs));
    engine.selectDutyEntry();
    typeOnKeypad(engine, static_cast<unsigned long long>(c.dutyPercent));
    // The grid starts where the engine put the first step, after its own work on ON.
    Nanos firstDue{0};
    timed.player.onStep = [&firstDue, engineStep = timed.player.onStep](const PlayedStep& step) {
        if (step.index == 0)
            firstDue = step.scheduled;
        if (engineStep)
            engineStep(step);
    };
    RepaintProbe probe(window, seams.clock);
    QTimer probeTimer;
    if (std::max(high, low) >= 495ms) {
        // 100 ms into each long half: the first one begins 0 or 5 ms after ON.
        probeTimer.setTimerType(Qt::PreciseTimer);
        probeTimer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(high + low));
        QObject::connect(&probeTimer, &QTimer::timeout, [&] { probe.probe(); });
        QTimer::singleShot(
            std::chrono::duration_cast<std::chrono::milliseconds>((high >= 495ms ? 0ms : high) + 100ms),
            Qt::PreciseTimer, [&] {
                probe.probe();
                probeTimer.start();
            });
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!engine.running())
            loop.quit();
    });
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), [&] {
        probeTimer.stop();
        engine.turnOff();
        poll.start(5);
    });
    lines.clear();
    const Nanos on = seams.clock.monotonic();
    const Nanos cpuAtOn = timed.timing.cpuTime();
    const Nanos stealAtOn = bench::stealTime();
    engine.turnOn();
    loop.exec();
    const Nanos wall = seams.clock.monotonic() - on;
    const Nanos steal = bench::stealTime() - stealAtOn;
    const double cpu = cpuPercent(timed.timing.cpuTime() - cpuAtOn, wall);
    const ThreadScheduling scheduling = schedulingOf(timed.timing);

    std::vector<bench::Edge> edges;
    for (const RecordingLines::Event& e : lines.events())
        if (e.op == RecordingLines::Op::Signal)
            edges.push_back({e.at, e.level});
    edges.pop_back(); // OFF's own low, after the last cycle
    const bench::EdgeFigures wave =
        bench::analyseEdges(edges, firstDue, lengths, bench::Grid::RestartsAfterLateEdge);
    if (timingOnly) {
        bench::printResult("pulmark_2ms_50pct", wave, scheduling.name(), cpu,
                           seams.timingWaiter.spinWindow());
        bench::printTrace("pulmark_2ms_50pct", edges, lengths, trace.records(), steal, wall);
        return {};
    }
    const auto bareFigures = [&](const ThreadScheduling* under) {
        const bench::BareRun bare = bench::bareLoop(lengths, duration, under);
        return bench::analyseEdges(bare.edges, bare.firstDue, lengths, bench::Grid::Fixed);
    };
    CaseResult result{wave, bareFigures(nullptr), probe.result, scheduling, cpu, {}};
    if (scheduling.realtime())
        result.realtimeReference = bareFigures(&scheduling);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : benchSeconds(3.0);
    const bool timingOnly = !qEnvironmentVariableIsEmpty("BENCH_TIMING_ONLY");
    QApplication app(argc, argv);
    const Nanos duration = std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(seconds));
    std::printf("platform %s, %.1f s per case; wave (line player) | reference (bare loop)\n",
                qPrintable(QApplication::platformName()), seconds);
    std::printf("%-10s %7s %9s %9s %9s %5s %6s | %7s %9s %9s %9s %5s %6s\n", "period/%", "edges", "half/nom",
                "p50 us", "p99 us", "lost", "late>b", "edges", "half/nom", "p50 us", "p99 us", "lost",
                "late>b");
    for (const Case& c : {Case{2, 50}, Case{20, 50}, Case{10, 25}, Case{100, 50}, Case{500, 1}}) {
        if (timingOnly && c.periodMs != 2)
            continue;
        const CaseResult r = run(c, duration, timingOnly);
        if (timingOnly)
            continue;
        std::printf("%4d ms/%2d%% %7zu %9.5f %9.1f %9.1f %5lld %6lld | %7zu %9.5f %9.1f %9.1f %5lld %6lld\n",
                    c.periodMs, c.dutyPercent, r.wave.edges, r.wave.mean, r.wave.p50Us, r.wave.p99Us,
                    r.wave.lost, r.wave.lateBeyondBound, r.reference.edges, r.reference.mean,
                    r.reference.p50Us, r.reference.p99Us, r.reference.lost, r.reference.lateBeyondBound);
        std::printf("  timing thread %s, %.1f %% of one processor", r.scheduling.name().c_str(),
                    r.cpuPercent);
        if (r.scheduling.realtime()) {
            const bench::EdgeFigures& rt = r.realtimeReference;
            std::printf(
                "; reference under %s: %zu edges, half/nom %.5f, p50 %.1f us, p99 %.1f us, lost %lld, "
                "late>b %lld",
                r.scheduling.name().c_str(), rt.edges, rt.mean, rt.p50Us, rt.p99Us, rt.lost,
                rt.lateBeyondBound);
        }
        std::printf("\n");
        if (r.gui.probes > 0)
            std::printf("  during the 495 ms halves (%d probes): update() to paint max %.0f us, posted call "
                        "max %.0f us (a frame is 16667 us)\n",
                        r.gui.probes, r.gui.paintUs, r.gui.postedUs);
        std::fflush(stdout);
    }
    return 0;
}
