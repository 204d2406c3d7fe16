/*
 * Drives the main window through its real widgets and checks the panel rows, the highlight, the
 * caption, the button states and the trace of the output lines. Sequence time is virtual and moves
 * when a test calls time.advance, so a run of seconds needs no waiting. File dialogs answer from a
 * queue that a test fills before the click that opens one. Opening a file is different: it
 * finishes through the real event loop, so a test waits for the load before it checks the result.
 */
#include "FileDialogs.h"
#include "MainWindow.h"
#include "PanelProbe.h"
#include "QtFileDialogs.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "SequenceFile.h"
#include "sim/LargeSequences.h"
#include "sim/VirtualRig.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

using namespace std::chrono_literals;
using vorlen::FileChoice;
using vorlen::MainWindow;

namespace {

// Dialogs that answer from a script and remember what they were shown.
class ScriptedDialogs final : public vorlen::FileDialogs {
public:
    // Open and save share one queue, so answers must be pushed in the order the clicks will ask
    // for them, whichever dialog each click opens.
    FileChoice openSequence(const QString& lastFileName) override { return answer(lastFileName); }
    FileChoice saveSequence(const QString& lastFileName) override { return answer(lastFileName); }
    void showError(const QString& title, const QString& text) override {
        // Title and text are joined into one string, so a title "Vorlen" with the text "Failed to
        // Load Stream." is compared as "Vorlen: Failed to Load Stream."
        errors.push_back((title + QStringLiteral(": ") + text).toStdString());
    }

    std::deque<FileChoice> answers;
    std::vector<std::string> offered; // the last file name each dialog was opened with
    std::vector<std::string> errors;

private:
    // Precondition: an answer is queued, because front() and pop_front() on an empty deque are
    // undefined. The offered name is recorded first, so cancelled dialogs are listed in offered
    // too.
    FileChoice answer(const QString& lastFileName) {
        offered.push_back(lastFileName.toStdString());
        FileChoice choice = answers.front();
        answers.pop_front();
        return choice;
    }
};

// Shared by the fixed pictures of the probe below, which matches row letters by shape and colour.
const QColor kRed(255, 0, 0);

// Member order matters. The base class supplies lines, time and player before model is built from
// them, form needs model and dialogs, and probe needs form. Destruction runs in reverse, so the
// window goes before the model and the dialogs it was given.
struct Window : VirtualRig {
    vorlen::SequenceModel model{lines, time, time, player};
    ScriptedDialogs dialogs;
    MainWindow form{1, model, &dialogs};
    // The row letters are fixed red pictures; so is the blank cell after "l=" and "s=", read as '_'.
    PanelProbe probe = PanelProbe(form, form.glyphs())
                           .withFixed(dots::t, kRed, u't')
                           .withFixed(dots::equals, kRed, u'=')
                           .withFixed(dots::l, kRed, u'l')
                           .withFixed(dots::s, kRed, u's')
                           .withFixed(dots::blank, kRed, u'_');

    template <class T = QWidget> T* find(const QString& name) const { return probe.find<T>(name); }
    void click(const QString& name) const { probe.click(name); }
    // Both cell numbers are included: 3 to 10 is eight cells, so 1000 reads as four blanks and
    // four digits. The length and step rows are seven cells wide, and expected strings must carry
    // that padding.
    QString period() const { return probe.cells(3, 10); }
    QString length() const { return probe.cells(14, 20); }
    QString step() const { return probe.cells(24, 30); }
    bool enabled(const QString& name) const { return find(name)->isEnabled(); }
    bool down(const QString& name) const { return find<QAbstractButton>(name)->isChecked(); }
    vorlen::SequenceEdit* editor() const { return find<vorlen::SequenceEdit>(QStringLiteral("RichEdit1")); }
    // A file opens beside the event loop; the toolbar's Open has ended once it is usable again.
    void waitForLoad() {
        // qWaitFor keeps processing events while it polls, which lets the load finish, and gives
        // up after Qt's default timeout. A failed ASSERT leaves this helper, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model.files.loading(); }));
    }
    std::string caption() const { return form.windowTitle().toStdString(); }
};

// Controls that must be disabled during a run and enabled before and after it. SpeedButton2,
// ToolButton15 and ToolButton16 are left out because they stay usable while a run is on.
const QStringList kLockedControls = {
    "RichEdit1",   "Button1",     "Button10",    "Button11",     "ToolButton2",  "ToolButton3", "ToolButton4",
    "ToolButton6", "ToolButton7", "ToolButton9", "ToolButton10", "ToolButton12", "ToolButton13"};

} // namespace

// Pins the state the other tests start from: a period of 1000, an empty sequence, SpeedButton2
// down, and ToolButton9 and ToolButton12 down in their pairs. Tests that never set a period rely
// on the resulting step of one second.
TEST(SequenceWindow, StartUpState) {
    Window w;
    EXPECT_EQ(w.caption(), "Vorlen COM1");
    EXPECT_EQ(w.lines.trace(), "open S0 I1");
    EXPECT_EQ(w.period(), "    1000");
    EXPECT_EQ(w.length(), "      0");
    EXPECT_EQ(w.step(), "      0");
    EXPECT_EQ(w.probe.cells({1, 2}), "t=");
    EXPECT_EQ(w.probe.cells({11, 12, 13}), "l=_");
    EXPECT_EQ(w.probe.cells({21, 22, 23}), "s=_");
    EXPECT_EQ(w.editor()->font().pixelSize(), 13);
    EXPECT_TRUE(w.down("SpeedButton2"));
    EXPECT_FALSE(w.down("SpeedButton1"));
    EXPECT_TRUE(w.down("ToolButton9"));
    EXPECT_TRUE(w.down("ToolButton12"));
    for (const QString& name : kLockedControls)
        EXPECT_TRUE(w.enabled(name)) << name.toStdString();
}

TEST(SequenceWindow, OneRunOnTheDisplay) {
    Window w;
    QTest::keyClicks(w.editor(), "0110");
    EXPECT_EQ(w.length(), "      4");
    // Sets the period to 10 ms, which the row shows with its leading zero as 010. The times
    // advanced below are multiples of it.
    w.probe.press("D10");
    EXPECT_EQ(w.period(), "     010");
    w.click("SpeedButton1");
    EXPECT_TRUE(w.down("SpeedButton1"));
    EXPECT_FALSE(w.down("SpeedButton2"));
    for (const QString& name : kLockedControls)
        EXPECT_FALSE(w.enabled(name)) << name.toStdString();
    EXPECT_TRUE(w.enabled("SpeedButton2"));
    EXPECT_TRUE(w.enabled("ToolButton15"));
    EXPECT_TRUE(w.enabled("ToolButton16"));
    // Two periods of 10 ms play two steps, so the row shows 2 and the second character, at
    // position 1, is selected.
    w.time.advance(20ms);
    EXPECT_EQ(w.step(), "      2");
    EXPECT_EQ(w.editor()->selectedText(), QString("1"));
    EXPECT_EQ(w.editor()->selectionStart(), 1);
    // The remaining 30 ms cover steps 3 and 4 at 30 and 40 ms and the end step at 50 ms, which
    // also sets the step row back to 0.
    w.time.advance(30ms); // the end step ends the single run
    EXPECT_EQ(w.step(), "      0");
    EXPECT_TRUE(w.down("SpeedButton2"));
    EXPECT_FALSE(w.down("SpeedButton1"));
    for (const QString& name : kLockedControls)
        EXPECT_TRUE(w.enabled(name)) << name.toStdString();
    // The adjacent literals join into one string, 001010; the split is there for reading and does
    // not affect the comparison.
    EXPECT_EQ(w.lines.signalTrace(), "0"
                                     "0"
                                     "1"
                                     "0"
                                     "10");
}

TEST(SequenceWindow, HighlightLandsOnThePlayedCharacterAcrossLines) {
    Window w;
    w.editor()->setPlainText("01\n10");
    // Four digits plus two for the line break: the length counts a break as CR and LF, although
    // the editor holds it as one character.
    EXPECT_EQ(w.length(), "      6");
    w.click("SpeedButton1");
    // Plays one step at the default period and returns the selection as start and end positions.
    // Each call moves time on, so the order of the checks below is part of the test.
    const auto selectionAfterStep = [&w] {
        w.time.advance(1s);
        return std::make_pair(static_cast<int>(w.editor()->selectionStart()),
                              static_cast<int>(w.editor()->selectionEnd()));
    };
    EXPECT_EQ(selectionAfterStep(), std::make_pair(0, 1));
    EXPECT_EQ(selectionAfterStep(), std::make_pair(1, 2));
    EXPECT_EQ(selectionAfterStep(), std::make_pair(2, 3)); // CR: the line break
    EXPECT_EQ(selectionAfterStep(), std::make_pair(2, 3)); // LF: the same line break
    EXPECT_EQ(selectionAfterStep(), std::make_pair(3, 4));
    EXPECT_EQ(w.editor()->selectedText(), QString("1"));
    EXPECT_EQ(selectionAfterStep(), std::make_pair(4, 5));
    EXPECT_EQ(w.editor()->selectedText(), QString("0"));
    // Six steps have been played and the run is still on; it takes the end step, one second later,
    // to release the button.
    EXPECT_TRUE(w.down("SpeedButton1"));
    w.time.advance(1s);
    EXPECT_TRUE(w.down("SpeedButton2"));
}

// At start-up ToolButton9 and ToolButton12 are down. A second click on ToolButton10 must leave it
// down, where a lone checkable button would pop up again, and the engine's own flags must follow
// the buttons.
TEST(SequenceWindow, ModeButtonsStayRadioPairs) {
    Window w;
    w.click("ToolButton10");
    w.click("ToolButton10");
    EXPECT_TRUE(w.down("ToolButton10"));
    EXPECT_FALSE(w.down("ToolButton9"));
    EXPECT_FALSE(w.model.engine.singleRunDown());
    w.click("ToolButton13");
    EXPECT_FALSE(w.down("ToolButton12"));
    EXPECT_FALSE(w.model.engine.storedSequenceDown());
    // Drops what was traced at start-up and by the mode clicks, so the comparison below covers the
    // run alone.
    w.lines.clear();
    w.click("SpeedButton1");
    w.click("SpeedButton1"); // pressing the button that is down keeps it down
    EXPECT_TRUE(w.down("SpeedButton1"));
    w.time.advance(3s);
    EXPECT_EQ(w.lines.signalTrace(), "001");
}

// The window itself just emits signals here, one per click; the spies count them, so two clicks on
// ToolButton16 must give two requests.
TEST(SequenceWindow, AboutAndHelpAreForwarded) {
    Window w;
    QSignalSpy about(&w.form, &MainWindow::aboutRequested);
    QSignalSpy help(&w.form, &MainWindow::helpRequested);
    w.click("ToolButton15");
    w.click("ToolButton16");
    w.click("ToolButton16");
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(help.count(), 2);
}

TEST(SequenceWindow, ClosingDuringARunLeavesBothLinesLow) {
    Window w;
    w.editor()->setPlainText("1");
    // With ToolButton10 down the engine is out of single-run mode, so the run does not end by
    // itself. At 1500 ms the first step has been played and the close falls between two steps.
    w.click("ToolButton10");
    w.click("SpeedButton1");
    w.time.advance(1500ms);
    QSignalSpy closed(&w.form, &MainWindow::closed);
    w.lines.clear();
    w.form.close();
    EXPECT_EQ(w.lines.trace(), "I0 S0 close");
    EXPECT_EQ(closed.count(), 1);
    // Time goes on after the close to show that no pending step writes to the lines any more: the
    // trace must stay the same after five more periods.
    w.time.advance(5s);
    EXPECT_EQ(w.lines.trace(), "I0 S0 close");
}

// New, Open and Save through the toolbar, with dialogs that answer from a script.
class SequenceFiles : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so tests can rely on the
    // folder being there.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::string text() const { return w.editor()->toPlainText().toStdString(); }
    // Queues the reply for the next dialog. The name may be left out for a cancelled one, since it
    // defaults to empty.
    void answer(bool confirmed, const QString& fileName = {}) {
        w.dialogs.answers.push_back({confirmed, fileName});
    }

    // Declared before the window so that it is destroyed after it: the folder and its files
    // outlive whatever the window still does with them.
    QTemporaryDir dir;
    Window w;
};

TEST_F(SequenceFiles, SaveNewOpenBringsTheSequenceBack) {
    QTest::keyClicks(w.editor(), "0101");
    answer(true, path("a.vrl"));
    w.click("ToolButton4");
    EXPECT_EQ(w.caption(), "Vorlen - a.vrl");
    EXPECT_FALSE(w.editor()->isModified());
    // This character is typed after the save, so it must not come back: reopening the file has to
    // give 0101 and not 01011.
    QTest::keyClicks(w.editor(), "1");
    w.click("ToolButton2");
    EXPECT_EQ(w.caption(), "Vorlen");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(w.length(), "      0");
    EXPECT_FALSE(w.editor()->isModified());
    answer(true, path("a.vrl"));
    w.click("ToolButton3");
    w.waitForLoad();
    EXPECT_EQ(text(), "0101");
    EXPECT_EQ(w.length(), "      4");
    EXPECT_EQ(w.caption(), "Vorlen - a.vrl");
    EXPECT_TRUE(w.dialogs.errors.empty());
}

TEST_F(SequenceFiles, PlainTextLinesBecomeEditorLines) {
    QFile plain(path("plain.vrl"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The file is opened without the Text flag, so CR and LF are written exactly as given. The
    // editor shows one break, while the length is 4 + 2 + 2 = 8.
    plain.write("0011\r\n10");
    plain.close();
    answer(true, plain.fileName());
    w.click("ToolButton3");
    w.waitForLoad();
    EXPECT_EQ(text(), "0011\n10");
    EXPECT_EQ(w.length(), "      8");
    w.lines.clear();
    w.click("SpeedButton1");
    // Eight steps of one second, CR and LF included, and a ninth second for the end step that
    // releases the run.
    w.time.advance(9s);
    EXPECT_EQ(w.lines.signalTrace(), "0"
                                     "1"
                                     "10"
                                     "10"
                                     "1"
                                     "0"
                                     "10");
    EXPECT_TRUE(w.down("SpeedButton2"));
}

// A cancelled dialog names the file last chosen in that same dialog; the two dialogs remember
// their names apart.
TEST_F(SequenceFiles, CancelledDialogsNameTheirOwnLastFile) {
    w.editor()->setPlainText("01");
    answer(false);
    w.click("ToolButton3");
    EXPECT_EQ(w.caption(), "Vorlen");
    EXPECT_EQ(text(), "01");
    answer(true, path("b.vrl"));
    w.click("ToolButton4");
    answer(false);
    w.click("ToolButton3");
    // The save dialog has just chosen b.vrl, but the open dialog has no name of its own yet, so
    // cancelling it takes the name out of the caption.
    EXPECT_EQ(w.caption(), "Vorlen");
    answer(true, path("b.vrl"));
    w.click("ToolButton3");
    w.waitForLoad();
    w.editor()->setPlainText("111");
    answer(false);
    w.click("ToolButton4");
    EXPECT_EQ(w.caption(), "Vorlen - b.vrl");
    EXPECT_EQ(text(), "111");
    // One entry per dialog in click order: open, save, open, open, save. The third and fourth are
    // empty although b.vrl was already saved, and the fifth is the name from the earlier save.
    EXPECT_EQ(w.dialogs.offered, (std::vector<std::string>{"", "", "", "", path("b.vrl").toStdString()}));
}

TEST_F(SequenceFiles, FailedOpenKeepsEditorAndCaption) {
    answer(true, path("kept.vrl"));
    w.editor()->setPlainText("0110");
    w.click("ToolButton4");
    // Differs from the saved 0110, so the final check can tell an untouched editor from one that
    // reloaded kept.vrl.
    w.editor()->setPlainText("10");
    QFile binary(path("binary.vrl"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The length is passed because the data starts with a zero byte; without it the array would be
    // taken as an empty string.
    binary.write(QByteArray("\x00\x01\x02", 3));
    binary.close();
    answer(true, path("missing.vrl"));
    w.click("ToolButton3");
    w.waitForLoad();
    answer(true, dir.path());
    w.click("ToolButton3");
    w.waitForLoad();
    answer(true, binary.fileName());
    w.click("ToolButton3");
    w.waitForLoad();
    // A missing file and a folder fail at opening and are named in the message. The binary file
    // opens but its content is refused, which gives the other text without a name.
    EXPECT_EQ(w.dialogs.errors, (std::vector<std::string>{
                                    "Vorlen: Cannot open file " + path("missing.vrl").toStdString() + ".",
                                    "Vorlen: Cannot open file " + dir.path().toStdString() + ".",
                                    "Vorlen: Failed to Load Stream.",
                                }));
    EXPECT_EQ(text(), "10");
    EXPECT_EQ(w.length(), "      2");
    EXPECT_EQ(w.caption(), "Vorlen - kept.vrl");
}

TEST_F(SequenceFiles, FailedSaveKeepsEditorCaptionAndFiles) {
    w.editor()->setPlainText("0110");
    answer(true, path("kept.vrl"));
    w.click("ToolButton4");
    QFile kept(path("kept.vrl"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The bytes of the good save, compared at the end to show that the two failed saves did not
    // touch the earlier file.
    const QByteArray before = kept.readAll();
    kept.close();
    w.editor()->clear();
    // Typed rather than set, so the document counts as modified before the save; a failed save
    // must leave that flag up.
    QTest::keyClicks(w.editor(), "1");
    answer(true, path("no/such/folder/x.vrl"));
    w.click("ToolButton4");
    answer(true, dir.path()); // a folder in the way of the file
    w.click("ToolButton4");
    EXPECT_EQ(w.dialogs.errors,
              (std::vector<std::string>{"Vorlen: Cannot create file " +
                                            path("no/such/folder/x.vrl").toStdString() + ".",
                                        "Vorlen: Cannot create file " + dir.path().toStdString() + "."}));
    EXPECT_EQ(text(), "1");
    EXPECT_TRUE(w.editor()->isModified());
    EXPECT_EQ(w.caption(), "Vorlen - kept.vrl");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// Qt's own dialog (the one the offscreen and bare X11 platforms use) shows the filter texts exactly.
TEST(SequenceFileDialogs, ShowTheirFilterTextsAndAddTheExtension) {
    struct Case {
        std::unique_ptr<QFileDialog> dialog;
        const char* shown;
        QFileDialog::AcceptMode mode;
    };
    Case cases[] = {
        {vorlen::QtFileDialogs::makeOpenDialog(nullptr, {}), "Pliki programu Vorlen (*.vrl)",
         QFileDialog::AcceptOpen},
        {vorlen::QtFileDialogs::makeSaveDialog(nullptr, "/tmp/x.vrl"), "Plik programu Vorlen (*vrl)",
         QFileDialog::AcceptSave},
    };
    for (Case& c : cases) {
        // Needed before the search below: the type box is a child widget of Qt's own dialog, and a
        // native dialog has no such child.
        c.dialog->setOption(QFileDialog::DontUseNativeDialog);
        auto* types = c.dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 1);
        // The two texts differ in more than the first word: the open filter has a dot before vrl
        // and the save filter has none, so they cannot share one string.
        EXPECT_EQ(types->itemText(0).toStdString(), c.shown);
        EXPECT_EQ(c.dialog->acceptMode(), c.mode);
        EXPECT_EQ(c.dialog->defaultSuffix(), QString("vrl"));
        // AnyFile holds for the open dialog too, so it can return a name that does not exist; the
        // window then reports the error itself.
        EXPECT_EQ(c.dialog->fileMode(), QFileDialog::AnyFile);
    }
    EXPECT_TRUE(cases[1].dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(cases[1].dialog->selectedFiles().value(0), QString("/tmp/x.vrl"));
}

// Beside the type, where the test's printer looks for it.
void PrintTo(const LargeSequence& c, std::ostream* os) {
    *os << c.name;
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
// Instrumented builds run much slower, so they skip the 250 ms limit below. The 30 s limit and the
// other checks still apply.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class LargeSequences : public testing::TestWithParam<LargeSequence> {};

// Open of a large file through the toolbar: the event loop keeps running while it loads, ON and
// the file buttons are locked until it is in, and then the editor, its highlight and row l= work.
TEST_P(LargeSequences, OpenWithoutStallingTheWindow) {
    const LargeSequence& c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("large.vrl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Compares the number of bytes written, so a full disk stops the test here instead of showing
    // up later as a wrong length.
    ASSERT_EQ(file.write(c.content), c.content.size());
    file.close();
    Window w;
    w.editor()->setPlainText(QStringLiteral("01"));
    w.dialogs.answers.push_back({true, file.fileName()});

    // The first function starts the load and the second tells when it is over. The result is the
    // longest pause between turns of the event loop, or empty if 30 s pass first. The checks in
    // the first function run right after the click, while the load is still under way.
    const auto gap = longestEventLoopGap(
        [&] {
            w.click("ToolButton3");
            for (const char* name :
                 {"ToolButton2", "ToolButton3", "ToolButton4", "SpeedButton1", "RichEdit1"})
                EXPECT_FALSE(w.enabled(QString::fromLatin1(name))) << name << " during the load";
            EXPECT_EQ(w.editor()->toPlainText(), QString("01")) << "nothing half-loaded";
            EXPECT_EQ(w.caption(), "Vorlen COM1");
        },
        [&] { return !w.model.files.loading(); }, 30s);
    ASSERT_TRUE(gap) << "the load never ended";
    if (!kSanitized) {
        EXPECT_LT(*gap, 250ms);
    }
    EXPECT_TRUE(w.dialogs.errors.empty());
    EXPECT_EQ(w.editor()->text().size(), c.characters);
    // The row has room for seven digits and shows the last ones: a length of 10485760 would read
    // 0485760. The expected text is not padded, so each case needs a length of at least seven
    // digits.
    EXPECT_EQ(w.length(), QString::number(c.length).right(7));
    EXPECT_EQ(w.caption(), "Vorlen - large.vrl");
    for (const char* name : {"ToolButton2", "ToolButton3", "ToolButton4", "SpeedButton1", "RichEdit1"})
        EXPECT_TRUE(w.enabled(QString::fromLatin1(name))) << name << " after the load";

    // A key typed at the end goes in (how soon: the benchmark's figure).
    QTest::keyClick(w.editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.editor(), Qt::Key_0);
    EXPECT_EQ(w.editor()->text().size(), c.characters + 1);
    EXPECT_EQ(w.editor()->toPlainText().back(), u'0');

    // The step played is highlighted, here the third.
    w.click("SpeedButton1");
    // Three steps at the default period of one second. The third character sits at position 2, so
    // the selection runs from 2 to 3.
    w.time.advance(3s);
    EXPECT_EQ(w.editor()->selectionStart(), 2);
    EXPECT_EQ(w.editor()->selectionEnd(), 3);
    EXPECT_EQ(w.step(), "      3");
}

INSTANTIATE_TEST_SUITE_P(Table, LargeSequences,
                         testing::Values(tenMiBOnOneLine(), tenMiBInShortLines(), tenMiBAsRtf()), RowName());

// A file over the limit: the error box, and the editor, the caption and row l= as they were.
TEST_F(SequenceFiles, OverTheLimitIsRefusedWithNothingChanged) {
    QFile file(path("huge.vrl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. Resizing sets the size
    // without the test having to build the content in memory.
    ASSERT_TRUE(file.resize(vorlen::SequenceFile::maxFileBytes + 1));
    file.close();
    w.editor()->setPlainText(QStringLiteral("0110"));
    answer(true, file.fileName());
    w.click("ToolButton3");
    w.waitForLoad();
    // The same message as for unreadable content, since the file itself can be opened; it is the
    // load that is refused.
    EXPECT_EQ(w.dialogs.errors, std::vector<std::string>{"Vorlen: Failed to Load Stream."});
    EXPECT_EQ(text(), "0110");
    EXPECT_EQ(w.length(), "      4");
    // No file was opened or saved before, so the caption must still be the one from start-up.
    EXPECT_EQ(w.caption(), "Vorlen COM1");
}

} // namespace
