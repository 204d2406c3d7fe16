// Speed of the sequence generator: step timing through the real engine, timer and Qt event loop,
// the cost of a step's drawing on the real window, and loading a 10 MB sequence file.
#include "FileDialogs.h"
#include "MainWindow.h"
#include "RealSeams.h"
#include "Ui.h"
#include "sim/RecordingLines.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Open and Save answer with a fixed file; errors are printed.
class FixedDialogs final : public vorlen::FileDialogs {
public:
    vorlen::FileChoice openSequence(const QString&) override { return {true, fileName}; }
    vorlen::FileChoice saveSequence(const QString&) override { return {true, fileName}; }
    void showError(const QString&, const QString& text) override {
        std::printf("error: %s\n", qPrintable(text));
    }
    QString fileName;
};

double micros(Nanos n) {
    return static_cast<double>(n.count()) / 1000.0;
}

void setPeriod(vorlen::SequenceEngine& engine, int ms) {
    engine.clearEntry();
    for (char digit : QByteArray::number(ms))
        engine.appendDigit(digit);
}

// A loop of "01" at `periodMs` for `steps` steps; every step drives RTS exactly once.
void stepTiming(const SystemClock& clock, SystemTimerFactory& timers, int periodMs, int steps) {
    RecordingLines lines(clock, static_cast<std::size_t>(steps) * 2 + 64);
    FixedDialogs dialogs;
    vorlen::MainWindow form(1, lines, clock, timers, &dialogs);
    form.show();
    form.textEdit()->setPlainText(QStringLiteral("01"));
    form.engine().selectLoopRun();
    setPeriod(form.engine(), periodMs);
    QCoreApplication::processEvents();

    std::vector<Nanos> edges;
    edges.reserve(static_cast<std::size_t>(steps));
    lines.clear();
    const Nanos on = clock.monotonic();
    form.engine().turnOn();
    std::size_t seen = 0;
    while (static_cast<int>(edges.size()) < steps) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (; seen < lines.events().size(); ++seen) {
            const auto& e = lines.events()[seen];
            if (e.op == RecordingLines::Op::Signal && static_cast<int>(edges.size()) < steps)
                edges.push_back(e.at);
        }
    }
    form.engine().turnOff();

    const Nanos period = std::chrono::milliseconds(periodMs);
    const double mean = static_cast<double>((edges.back() - edges.front()).count()) /
                        (static_cast<double>(period.count()) * (steps - 1));
    std::vector<double> errors;
    for (Nanos edge : edges) {
        const Nanos since = edge - on;
        const auto nearest = (since + period / 2) / period;
        errors.push_back(std::abs(micros(since - period * nearest)));
    }
    std::sort(errors.begin(), errors.end());
    const double p99 = errors[static_cast<std::size_t>(0.99 * static_cast<double>(errors.size() - 1))];
    const Nanos lastOffset = edges.back() - (on + period * steps);
    std::printf("%6d ms %5d steps   mean step/nominal %.5f   |edge - grid| p99 %7.1f us, max %7.1f us   "
                "last edge %+9.1f us (%.2f periods)\n",
                periodMs, steps, mean, p99, errors.back(), micros(lastOffset),
                static_cast<double>(lastOffset.count()) / static_cast<double>(period.count()));
}

// Two writes into the step row and the highlight, as one step draws them; then the same with the
// repaint the event loop does afterwards.
void drawingCost(const SystemClock& clock, SystemTimerFactory& timers, const QString& editorText, int rounds,
                 const char* label) {
    RecordingLines lines(clock);
    FixedDialogs dialogs;
    vorlen::MainWindow form(1, lines, clock, timers, &dialogs);
    form.show();
    form.textEdit()->setPlainText(editorText);
    QCoreApplication::processEvents();
    vorlen::QtSequenceEditor& editor = form.sequenceEditor();
    const qsizetype length = editor.plainText().size();
    DigitField& step = form.stepField();
    editor.setEnabled(false);

    // Steps go through the text in order, as a run does.
    const auto draw = [&](int i) {
        step.redraw(QString::number(i + 1));
        editor.setSelection(static_cast<qsizetype>(i) % length, 1);
    };
    Nanos start = clock.monotonic();
    for (int i = 0; i < rounds; ++i)
        draw(i);
    const double bare = micros(clock.monotonic() - start) / rounds;
    start = clock.monotonic();
    for (int i = rounds; i < 2 * rounds; ++i) {
        draw(i);
        QCoreApplication::processEvents();
    }
    const double painted = micros(clock.monotonic() - start) / rounds;
    std::printf("step drawing, %-30s %7.1f us   with the repaint %7.1f us\n", label, bare, painted);
}

// Open of a 10 MB file through the window: read, into the editor, length row, first paint.
void loadTime(const SystemClock& clock, SystemTimerFactory& timers, const QByteArray& content,
              const char* label) {
    QTemporaryDir dir;
    FixedDialogs dialogs;
    dialogs.fileName = dir.filePath(QStringLiteral("big.vrl"));
    QFile file(dialogs.fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return;
    file.close();
    RecordingLines lines(clock);
    vorlen::MainWindow form(1, lines, clock, timers, &dialogs);
    form.show();
    QCoreApplication::processEvents();
    const Nanos start = clock.monotonic();
    form.findChild<QAbstractButton*>(QStringLiteral("ToolButton3"))->click();
    QCoreApplication::processEvents();
    const Nanos loaded = clock.monotonic();
    // A key typed afterwards: the length row follows the editor.
    form.textEdit()->textCursor().insertText(QStringLiteral("1"));
    QCoreApplication::processEvents();
    const Nanos typed = clock.monotonic();
    std::printf("open of %-30s %8.1f ms   one key typed after it %7.1f ms   (%lld characters)\n", label,
                micros(loaded - start) / 1000.0, micros(typed - loaded) / 1000.0,
                static_cast<long long>(form.engine().sequence().size()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    SystemClock clock;
    SystemTimerFactory timers;

    std::printf("Loop of \"01\" through engine, timerfd timer and Qt event loop (edges stamped on RTS):\n");
    stepTiming(clock, timers, 1, 2000);
    stepTiming(clock, timers, 10, 1000);
    stepTiming(clock, timers, 100, 100);

    QString lines;
    for (int i = 0; i < 20; ++i)
        lines += QStringLiteral("0110100110010110\n");
    QString tenMegabytes;
    while (tenMegabytes.size() < 10'000'000)
        tenMegabytes += QString(78, u'1') + u'\n';
    drawingCost(clock, timers, lines, 20000, "340-character text:");
    drawingCost(clock, timers, tenMegabytes, 2000, "10 MB text, 80-column lines:");
    drawingCost(clock, timers, QString(10'000'000, u'1'), 20, "10 MB text, one line:");

    QByteArray oneLine(10'000'000, '0');
    QByteArray shortLines;
    while (shortLines.size() < 10'000'000)
        shortLines += QByteArray(78, '1') + "\r\n";
    loadTime(clock, timers, oneLine, "10 MB of plain text, one line:");
    loadTime(clock, timers, shortLines, "10 MB of plain text, 80-column:");
    return 0;
}
