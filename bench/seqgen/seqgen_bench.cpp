// Speed of the sequence generator: step timing through the real engine, line player, timing thread
// and Qt event loop beside a bare absolute-deadline loop, the cost of a step's drawing on the real
// window, and opening sequences of 10 MiB (one line, many lines, RTF) and of the size limit.
// SEQGEN_BENCH_QUICK=1 (or --quick) makes a short smoke run; BENCH_SECONDS sets the length of each
// step-timing case, BENCH_TIMING_ONLY=1 runs only the 1 ms one and prints its RESULT line and the trace of
// the timing thread (TimingTrace.h). Where the timing thread ran under real time, a bare loop under the
// same scheduling runs as well.
#include "BusContext.h"
#include "EdgeAnalysis.h"
#include "FileDialogs.h"
#include "LinePlayer.h"
#include "MainWindow.h"
#include "PanelWidgets.h"
#include "RealSeams.h"
#include "SequenceFile.h"
#include "TimingThread.h"
#include "TimingThreadFigures.h"
#include "TimingTrace.h"
#include "sim/LargeSequences.h"
#include "sim/RecordingLines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// The window as the program shows it, on recording lines, with a line player and no timing thread.
struct ShownWindow {
    ShownWindow(const SystemClock& clock, SystemTimerFactory& timers, QtGuiQueue& gui)
        : lines(clock), player(lines, clock, waiter, gui), model(lines, clock, timers, player),
          form(1, model, &dialogs) {
        form.show();
        QCoreApplication::processEvents();
    }
    RecordingLines lines;
    SystemInterruptibleWaiter waiter;
    LinePlayer player;
    vorlen::SequenceModel model;
    FixedDialogs dialogs;
    vorlen::MainWindow form;
};

double micros(Nanos n) {
    return static_cast<double>(n.count()) / 1000.0;
}

// A loop of "01" through the shown window's engine, the line player on its timing thread (its sleeps
// traced) and the Qt event loop taking the reports; every step drives RTS once, stamped on the
// monotonic clock. Prints the figures of the edges (and in full, those of a bare loop beside them).
void stepTiming(const SystemClock& clock, SystemTimerFactory& timers, QtGuiQueue& gui, int periodMs,
                Nanos duration, bool timingOnly) {
    const Nanos period = std::chrono::milliseconds(periodMs);
    const std::vector<Nanos> lengths{period};
    RecordingLines lines(clock, static_cast<std::size_t>(duration / period) * 2 + 64);
    SystemInterruptibleWaiter waiter;
    WakeTrace trace(bench::traceCapacity(duration, period));
    waiter.traceInto(&trace);
    LinePlayer player(lines, clock, waiter, gui);
    TimingThread timing(player, waiter);
    vorlen::SequenceModel model(lines, clock, timers, player);
    FixedDialogs dialogs;
    vorlen::MainWindow form(1, model, &dialogs);
    form.show();
    form.textEdit()->setPlainText(QStringLiteral("01"));
    model.engine.selectLoopRun();
    typeOnKeypad(model.engine, static_cast<unsigned long long>(periodMs));
    QCoreApplication::processEvents();

    // The grid starts where the engine put the first step, after its own work on ON.
    Nanos firstDue{0};
    player.onStep = [&firstDue, engineStep = player.onStep](const PlayedStep& step) {
        if (step.index == 0)
            firstDue = step.scheduled;
        engineStep(step);
    };
    lines.clear();
    const Nanos start = clock.monotonic();
    const Nanos cpuAtStart = timing.cpuTime();
    const Nanos stealAtStart = bench::stealTime();
    model.engine.turnOn();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), &loop,
                       &QEventLoop::quit);
    loop.exec();
    const Nanos stop = clock.monotonic();
    const Nanos steal = bench::stealTime() - stealAtStart;
    const double cpu = cpuPercent(timing.cpuTime() - cpuAtStart, stop - start);
    const ThreadScheduling scheduling = schedulingOf(timing);
    model.engine.turnOff();

    std::vector<bench::Edge> edges;
    for (const auto& e : lines.events())
        if (e.op == RecordingLines::Op::Signal && e.at < stop)
            edges.push_back({e.at, e.level});
    const bench::EdgeFigures played =
        bench::analyseEdges(edges, firstDue, lengths, bench::Grid::RestartsAfterLateEdge);
    if (timingOnly) {
        bench::printResult("vorlen_1ms_steps", played, scheduling.name(), cpu, waiter.spinWindow());
        bench::printTrace("vorlen_1ms_steps", edges, lengths, trace.records(), steal, stop - start);
        return;
    }
    const auto bareFigures = [&](const ThreadScheduling* under) {
        const bench::BareRun run = bench::bareLoop(lengths, duration, under);
        return bench::analyseEdges(run.edges, run.firstDue, lengths, bench::Grid::Fixed);
    };
    const bench::EdgeFigures bare = bareFigures(nullptr);
    std::printf("%5d ms   mean step/nominal %.5f (bare %.5f)   |edge - grid| p50 %7.1f us (bare %6.1f)   "
                "p99 %8.1f us (bare %6.1f)   lost %lld (bare %lld)   later than the bound %lld (bare %lld)\n",
                periodMs, played.mean, bare.mean, played.p50Us, bare.p50Us, played.p99Us, bare.p99Us,
                played.lost, bare.lost, played.lateBeyondBound, bare.lateBeyondBound);
    std::printf("           timing thread %s, %.1f %% of one processor", scheduling.name().c_str(), cpu);
    if (scheduling.realtime()) {
        const bench::EdgeFigures rt = bareFigures(&scheduling);
        std::printf("; bare loop under %s: mean %.5f   p50 %6.1f us   p99 %6.1f us   lost %lld   later than "
                    "the bound %lld",
                    scheduling.name().c_str(), rt.mean, rt.p50Us, rt.p99Us, rt.lost, rt.lateBeyondBound);
    }
    std::printf("\n");
}

// Two writes into the step row and the highlight, as one step draws them; then the same with the
// repaint the event loop does afterwards.
void drawingCost(const SystemClock& clock, SystemTimerFactory& timers, QtGuiQueue& gui,
                 const QString& editorText, int rounds, const char* label) {
    ShownWindow shown(clock, timers, gui);
    vorlen::MainWindow& form = shown.form;
    form.textEdit()->setPlainText(editorText);
    QCoreApplication::processEvents();
    vorlen::DocumentEditor& editor = shown.model.editor;
    const qsizetype length = editor.plainText().size();
    ShownField& step = shown.model.stepField;
    form.textEdit()->setEnabled(false);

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

// A key typed at the end of the editor, until the event loop is idle again (the length row and the
// editor's repaint included): the longest of five keys in a row.
double keyMs(vorlen::MainWindow& form) {
    QTest::keyClick(form.textEdit(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    qint64 longest = 0;
    for (int key = 0; key < 5; ++key) {
        QElapsedTimer typed;
        typed.start();
        QTest::keyClick(form.textEdit(), Qt::Key_1);
        QCoreApplication::processEvents();
        longest = std::max(longest, typed.nsecsElapsed());
    }
    return static_cast<double>(longest) / 1e6;
}

// Open through the window's toolbar, from the click until the text is in and painted: read, decode
// and index beside the event loop, the hand-over, the length row and the first paint.
void loadTime(const SystemClock& clock, SystemTimerFactory& timers, QtGuiQueue& gui,
              const QByteArray& content, const char* label) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.vrl")));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return;
    file.close();
    ShownWindow shown(clock, timers, gui);
    shown.dialogs.fileName = file.fileName();
    vorlen::MainWindow& form = shown.form;
    QElapsedTimer opened;
    opened.start();
    const std::optional<std::chrono::milliseconds> gap =
        longestEventLoopGap([&] { form.findChild<QAbstractButton*>(QStringLiteral("ToolButton3"))->click(); },
                            [&] { return !shown.model.files.loading(); }, 60s);
    if (!gap) {
        std::printf("open of %s did not end within 60 s\n", label);
        return;
    }
    const double openMs = static_cast<double>(opened.nsecsElapsed()) / 1e6;
    std::printf("open of %-34s: %7.1f ms   longest event-loop gap %6.1f ms   a key after it %6.1f ms   "
                "(%lld characters)\n",
                label, openMs, static_cast<double>(gap->count()), keyMs(form),
                static_cast<long long>(form.textEdit()->text().size()));
}

// SetSequence's work on the GUI thread once the bus has delivered the text: line breaks, index,
// hand-over, length row, paint.
void setSequenceTime(const SystemClock& clock, SystemTimerFactory& timers, QtGuiQueue& gui,
                     const QString& text, const char* label) {
    ShownWindow shown(clock, timers, gui);
    vorlen::MainWindow& form = shown.form;
    QElapsedTimer set;
    set.start();
    const QString editorText = vorlen::toEditorLineBreaks(text);
    shown.model.document.setText(vorlen::EditorText(editorText),
                                 vorlen::SequenceText(QStringView(editorText)));
    QCoreApplication::processEvents();
    std::printf("SetSequence of %-27s: %7.1f ms   a key after it %6.1f ms\n", label,
                static_cast<double>(set.nsecsElapsed()) / 1e6, keyMs(form));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // As the program does.
    vorlen::keepLargeTextsOnTheHeap();
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    SystemClock clock;
    SystemTimerFactory timers;
    QtGuiQueue gui;
    const bool quick = !qEnvironmentVariableIsEmpty("SEQGEN_BENCH_QUICK") ||
                       (argc > 1 && std::strcmp(argv[1], "--quick") == 0);
    const bool timingOnly = !qEnvironmentVariableIsEmpty("BENCH_TIMING_ONLY");
    const bool openOnly = !qEnvironmentVariableIsEmpty("BENCH_OPEN_ONLY");
    const Nanos caseLength =
        std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(benchSeconds(quick ? 0.3 : 3.0)));

    if (!openOnly) {
        std::printf("Loop of \"01\" through engine, line player, timing thread and Qt event loop (edges "
                    "stamped on RTS), beside a bare clock_nanosleep loop:\n");
        for (const int periodMs : {1, 10, 100}) {
            if (timingOnly && periodMs != 1)
                continue;
            stepTiming(clock, timers, gui, periodMs,
                       periodMs == 100 && !quick ? std::max(caseLength, Nanos(5s)) : caseLength, timingOnly);
        }
        if (quick || timingOnly)
            return 0;

        QString lines;
        for (int i = 0; i < 20; ++i)
            lines += QStringLiteral("0110100110010110\n");
        QString tenMegabytes;
        while (tenMegabytes.size() < 10'000'000)
            tenMegabytes += QString(78, u'1') + u'\n';
        drawingCost(clock, timers, gui, lines, 20000, "340-character text:");
        drawingCost(clock, timers, gui, tenMegabytes, 2000, "10 MB text, 80-column lines:");
        drawingCost(clock, timers, gui, QString(10'000'000, u'1'), 20, "10 MB text, one line:");
    }

    const LargeSequence oneLine = tenMiBOnOneLine();
    const LargeSequence shortLines = tenMiBInShortLines();
    const LargeSequence rtf = tenMiBAsRtf();
    for (int run = 0; run < 3; ++run) {
        for (const LargeSequence* large : {&oneLine, &shortLines, &rtf})
            loadTime(clock, timers, gui, large->content, large->name);
        loadTime(clock, timers, gui, QByteArray(vorlen::SequenceFile::maxCharacters - 5, '1'),
                 "16 MiB (the limit), one line");
        setSequenceTime(clock, timers, gui, QString(kTenMiB, u'1'), "10 MiB, one line");
        setSequenceTime(clock, timers, gui, QString::fromLatin1(shortLines.content),
                        "10 MiB, 80-column lines");
    }
    return 0;
}
