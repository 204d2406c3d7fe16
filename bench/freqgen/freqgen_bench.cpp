// How true the square wave runs on this machine: the real main window, shown, on the platform the
// program is started with (offscreen when none is set), its wave engine, the line player on a real
// timing thread, and recording lines that stamp each RTS change with the monotonic clock. Beside
// each case runs a reference: a bare loop on absolute deadlines (clock_nanosleep, timer slack 1)
// toggling a variable at the same intervals, analysed the same way. Per case it prints:
// - the mean half over its nominal length;
// - p50 and p99 of |edge - grid|, each against its own grid from where its first edge was due (ON for
//   the wave): the wave's grid starts again from an edge later than the player's lateness bound, the
//   reference's never does, so the reference makes up for late edges;
// - the levels lost (a level repeated, or a half shorter than half its length);
// - the edges later than the player's bound (for the wave, where its grid started again; for the
//   reference, where it would have).
// During the 495 ms halves it also times how long an update() takes to reach the window's paint and
// a posted call to run on the GUI thread.
//
// It also prints the scheduling the timing thread ran under and its share of one processor; where that
// was real time, a second reference runs under the same scheduling.
//
// Usage: freqgen_bench [seconds per case, default BENCH_SECONDS or 3; 0.3 makes a quick smoke run]
// BENCH_TIMING_ONLY=1 runs only the 2 ms period at 50 % (1 ms halves).

#include "EdgeAnalysis.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "SystemLinePlayer.h"
#include "TimingThreadFigures.h"
#include "WaveNumbers.h"
#include "sim/RecordingLines.h"
#include "sim/SimField.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <time.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Case {
    int periodMs;
    int dutyPercent;
};

struct Edge {
    Nanos at;
    bool level;
};

struct Figures {
    std::size_t edges = 0;
    double meanHalfRatio = 0;
    double p50Us = 0;
    double p99Us = 0;
    int lost = 0;
    int lateBeyondBound = 0; // edges later than the player's bound: where its grid starts again
};

enum class Grid { RestartsAfterLateEdge, Fixed };

// firstDue: when the first edge was due (ON, or the reference's first deadline).
Figures analyse(const std::vector<Edge>& edges, Nanos firstDue, Nanos high, Nanos low, Grid kind) {
    Figures f;
    f.edges = edges.size();
    if (edges.size() < 2)
        return f;
    std::vector<double> errors;
    Nanos grid = firstDue;
    Nanos nominal{0};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        errors.push_back(std::abs(static_cast<double>((e.at - grid).count())) / 1e3);
        const Nanos length = e.level ? high : low;
        f.lateBeyondBound += e.at - grid > lateEdgeBound(length);
        if (i > 0) {
            const Nanos expected = edges[i - 1].level ? high : low;
            if (e.level == edges[i - 1].level || e.at - edges[i - 1].at < expected / 2)
                ++f.lost;
            if (i + 1 < edges.size())
                nominal += expected;
        }
        grid = kind == Grid::Fixed ? grid + length : deadlineAfter(grid, e.at, length);
    }
    nominal += edges[edges.size() - 2].level ? high : low;
    f.meanHalfRatio = static_cast<double>((edges.back().at - edges.front().at).count()) /
                      static_cast<double>(nominal.count());
    std::sort(errors.begin(), errors.end());
    const auto percentile = [&](double p) {
        return errors[std::min(errors.size() - 1,
                               static_cast<std::size_t>(p * static_cast<double>(errors.size())))];
    };
    f.p50Us = percentile(0.5);
    f.p99Us = percentile(0.99);
    return f;
}

Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + Nanos(ts.tv_nsec);
}

// The reference: a thread of its own sleeping to absolute deadlines, toggling a level at each; its
// first deadline is when it starts.
struct ReferenceRun {
    Nanos start{0};
    std::vector<Edge> edges;
};

ReferenceRun referenceRun(Nanos high, Nanos low, Nanos duration,
                          const ThreadScheduling* scheduling = nullptr) {
    ReferenceRun run;
    std::vector<Edge>& edges = run.edges;
    edges.reserve(static_cast<std::size_t>(2 * (duration / (high + low)) + 8));
    std::thread thread([&] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        if (scheduling && !takeScheduling(*scheduling))
            return;
        volatile bool level = false;
        run.start = monotonicNow();
        Nanos deadline = run.start;
        while (deadline - run.start < duration) {
            const timespec ts{static_cast<time_t>(deadline.count() / 1'000'000'000),
                              static_cast<long>(deadline.count() % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
            level = !level;
            edges.push_back({monotonicNow(), level});
            deadline += level ? high : low;
        }
    });
    thread.join();
    return run;
}

void typeNumber(pulmark::WaveEngine& engine, int value) {
    engine.clearEntry();
    for (const char c : std::to_string(value))
        engine.appendDigit(c);
}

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
    Figures wave;
    Figures reference;
    Responsiveness gui;
    ThreadScheduling scheduling;
    double cpuPercent = 0;
    Figures realtimeReference;
};

CaseResult run(const Case& c, Nanos minDuration, bool timingOnly) {
    const Nanos high = std::chrono::milliseconds(pulmark::halfTimeMs(c.dutyPercent, c.periodMs));
    const Nanos low = std::chrono::milliseconds(pulmark::halfTimeMs(100 - c.dutyPercent, c.periodMs));
    const Nanos duration = std::max(minDuration, 3 * (high + low));
    SystemSeams seams;
    RecordingLines lines(seams.clock, static_cast<std::size_t>(2 * (duration / (high + low)) + 64));
    SystemLinePlayer timed(lines, seams);
    pulmark::WaveModel model(lines, seams.clock, seams.timers, timed.player);
    pulmark::MainWindow window(1, model);
    window.show();
    pulmark::WaveEngine& engine = model.engine;
    engine.selectPeriodEntry();
    typeNumber(engine, c.periodMs);
    engine.selectDutyEntry();
    typeNumber(engine, c.dutyPercent);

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
    engine.turnOn();
    loop.exec();
    const double cpu = cpuPercent(timed.timing.cpuTime() - cpuAtOn, seams.clock.monotonic() - on);
    const ThreadScheduling scheduling = schedulingOf(timed.timing);

    std::vector<Edge> edges;
    for (const RecordingLines::Event& e : lines.events())
        if (e.op == RecordingLines::Op::Signal)
            edges.push_back({e.at, e.level});
    edges.pop_back(); // OFF's own low, after the last cycle
    if (timingOnly) {
        std::vector<bench::Edge> shared;
        for (const Edge& e : edges)
            shared.push_back({e.at, e.level});
        bench::printResult("pulmark_2ms_50pct",
                           bench::analyseEdges(shared, on, {high, low}, bench::Grid::RestartsAfterLateEdge),
                           scheduling.name(), cpu, seams.timingWaiter.spinWindow());
        return {};
    }
    const ReferenceRun reference = referenceRun(high, low, duration);
    CaseResult result{analyse(edges, on, high, low, Grid::RestartsAfterLateEdge),
                      analyse(reference.edges, reference.start, high, low, Grid::Fixed),
                      probe.result,
                      scheduling,
                      cpu,
                      {}};
    if (scheduling.realtime()) {
        const ReferenceRun rt = referenceRun(high, low, duration, &scheduling);
        result.realtimeReference = analyse(rt.edges, rt.start, high, low, Grid::Fixed);
    }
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
        std::printf("%4d ms/%2d%% %7zu %9.5f %9.1f %9.1f %5d %6d | %7zu %9.5f %9.1f %9.1f %5d %6d\n",
                    c.periodMs, c.dutyPercent, r.wave.edges, r.wave.meanHalfRatio, r.wave.p50Us, r.wave.p99Us,
                    r.wave.lost, r.wave.lateBeyondBound, r.reference.edges, r.reference.meanHalfRatio,
                    r.reference.p50Us, r.reference.p99Us, r.reference.lost, r.reference.lateBeyondBound);
        std::printf("  timing thread %s, %.1f %% of one processor", r.scheduling.name().c_str(),
                    r.cpuPercent);
        if (r.scheduling.realtime()) {
            const Figures& rt = r.realtimeReference;
            std::printf("; reference under %s: %zu edges, half/nom %.5f, p50 %.1f us, p99 %.1f us, lost %d, "
                        "late>b %d",
                        r.scheduling.name().c_str(), rt.edges, rt.meanHalfRatio, rt.p50Us, rt.p99Us, rt.lost,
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
