// How true the long-period generator's wave is on the real timer: the main window under the Qt
// event loop (offscreen), 1 s periods (500 ms halves), every signal-line change stamped with the
// monotonic clock. Prints the mean half-period against 500 ms, the p99 of how far an edge lies
// from its nominal moment (ON + k x 500 ms), and the last edge's offset (the drift).
//
// Usage: periodgen_bench [edges]   (default 40, at least 2)

#include "MainWindow.h"
#include "RealSeams.h"
#include "Ui.h"
#include "sim/RecordingLines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;

namespace {

double toMs(Nanos n) {
    return static_cast<double>(n.count()) / 1e6;
}

std::vector<Nanos> signalTimes(const RecordingLines& lines, Nanos after) {
    std::vector<Nanos> out;
    for (const auto& e : lines.events())
        if (e.op == RecordingLines::Op::Signal && e.at > after)
            out.push_back(e.at);
    return out;
}

// Late wake-ups on a busy machine show as large single offsets, not as a trend; the load tells which.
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
    const int edges = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    constexpr Nanos kHalf = 500ms;

    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    SystemSeams seams;
    RecordingLines lines(seams.clock, static_cast<std::size_t>(edges) * 2 + 16);
    lunnick::MainWindow window(1, lines, seams.clock, seams.timers);
    window.show();
    QApplication::processEvents();

    // Nothing entered and seconds selected: ON runs 1 s periods.
    const Nanos on = seams.clock.monotonic();
    window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (static_cast<int>(signalTimes(lines, on).size()) >= edges)
            QApplication::quit();
    });
    poll.start(100);
    // A timer that never fires must not hold the benchmark forever.
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kHalf * edges + 10s), &app,
                       &QApplication::quit);
    std::printf("lunnick: %d edges of 500 ms halves, about %.0f s (load average %s) ...\n", edges,
                edges * 0.5, loadAverage().constData());
    std::fflush(stdout);
    QApplication::exec();
    // Taken before OFF, whose own low would pass for one more edge.
    const std::vector<Nanos> times = signalTimes(lines, on);
    window.engine().turnOff();

    if (static_cast<int>(times.size()) < edges) {
        std::printf("only %zu of %d edges came in time: the half-period timer did not keep up\n",
                    times.size(), edges);
        return 0; // reported like a missed target, so the other benchmarks still run
    }
    std::vector<double> offsets; // ms, edge k's moment minus ON + k x 500 ms
    for (int k = 1; k <= edges; ++k)
        offsets.push_back(toMs(times[static_cast<std::size_t>(k - 1)] - (on + kHalf * k)));
    const double meanHalf = toMs(times[static_cast<std::size_t>(edges - 1)] - times[0]) / (edges - 1);

    std::vector<double> magnitudes;
    for (double o : offsets)
        magnitudes.push_back(std::fabs(o));
    std::sort(magnitudes.begin(), magnitudes.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(magnitudes.size()))) - 1;
    const double p99 = magnitudes[rank];
    const double median = magnitudes[magnitudes.size() / 2];
    const double drift = offsets.back();

    std::printf("mean half-period     %.4f ms = %.5f x 500 ms (%+.4f %%)\n", meanHalf, meanHalf / 500.0,
                (meanHalf / 500.0 - 1.0) * 100.0);
    std::printf("p99 |edge - nominal| %.3f ms (median %.3f ms, max %.3f ms, first edge %+.3f ms)\n", p99,
                median, magnitudes.back(), offsets.front());
    std::printf("drift at edge %d     %+.3f ms\n", edges, drift);
    const bool ok = std::fabs(meanHalf / 500.0 - 1.0) <= 0.002 && p99 < 2.0 && std::fabs(drift) < 2.0;
    std::printf("targets (mean within 0.2 %%, p99 < 2 ms, drift < 2 ms): %s\n", ok ? "met" : "MISSED");
    return 0;
}
