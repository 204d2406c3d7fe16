/*
 * Two instrument windows are built, driven by clicking their real buttons, and judged by what they
 * show. A CellReader turns each cell's pixmap back into a character, so a whole display row
 * compares as a string. Two small fixtures each own a form and its reader, and find buttons by
 * object name. The first also gives its form virtual time and recorded port lines, whose trace
 * shows the order of port actions. Because a click that starts the wave returns only after the
 * wave has ended, those tests post their later clicks and checks before making it.
 */
#include "ConverterWindow.h"
#include "MainWindow.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace std::chrono_literals;

namespace {

// The two colours tell apart letters of the same shape: a cyan m reads as 'm', a yellow one as
// 'M'.
const QColor kCyan{0, 255, 255};
const QColor kYellow{255, 255, 0};

// Reads a display cell back as the character whose picture it shows: a digit, ',' for the comma
// glyph, ' ' for the blank glyph, a unit letter, or '?' for anything else.
class CellReader {
public:
    explicit CellReader(const GlyphStrip& strip) {
        // The strip holds the ten digits first, then the comma if it has one, then blank. Index 10
        // is therefore ',' on a strip with a comma and ' ' on one without.
        for (int i = 0; i < strip.size(); ++i) {
            const QChar c =
                i < 10 ? QChar(u'0' + i) : (strip.hasComma() && i == 10 ? QChar(u',') : QChar(u' '));
            pictures_.emplace_back(strip.glyph(i).toImage(), c);
        }
        const std::pair<DotRows, QChar> cyanUnits[] = {
            {dots::m, u'm'}, {dots::s, u's'}, {dots::H, u'H'}, {dots::z, u'z'}, {dots::percent, u'%'}};
        for (const auto& [rows, c] : cyanUnits)
            pictures_.emplace_back(drawGlyph(rows, kCyan, kFixedUnlit), c);
        // the converter's ms letters, in yellow
        pictures_.emplace_back(drawGlyph(dots::m, kYellow, kFixedUnlit), u'M');
        pictures_.emplace_back(drawGlyph(dots::s, kYellow, kFixedUnlit), u'S');
    }
    QChar read(const DigitCell* cell) const {
        // Both sides are brought to the same pixel format before the comparison, so that only the
        // picture decides and not how each image happens to be stored.
        const QImage shown = cell->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        for (const auto& [picture, c] : pictures_)
            if (picture.convertToFormat(QImage::Format_RGB32) == shown)
                return c;
        // An unknown picture becomes a visible '?' at its place in the row, so a failed string
        // comparison shows which cell was wrong.
        return u'?';
    }

private:
    std::vector<std::pair<QImage, QChar>> pictures_;
};

// The frequency is written with the user's decimal separator; these windows run in Polish.
struct PolishLocale {
    PolishLocale() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    ~PolishLocale() { QLocale::setDefault(previous); }
    // Default-constructed before the constructor body runs, so it holds the default locale from
    // before the switch to Polish, which the destructor puts back.
    QLocale previous;
};

// The member order matters. The locale is Polish before the form is built, the form gets lines and
// time that already exist, and the reader needs the form's strip. Destruction runs the other way,
// so the form goes before the clock and lines it was given.
struct MainWindow {
    MainWindow() : reader(form.strip()) {}
    QString row(int r) const {
        QString out;
        // Cells are numbered from 1, ten to a row: row 0 is 1 to 10 and row 2 is 21 to 30.
        for (int n = 10 * r + 1; n <= 10 * r + 10; ++n)
            out += reader.read(form.image(n));
        return out;
    }
    template <class T = QPushButton> T* control(const char* name) {
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        // A missing control is reported by name but does not stop the helper, which still returns
        // null to its caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Presses keypad keys by caption: digits, 'D' for "Del", 'f' for "f [ms]", '%' for "%".
    void press(const std::string& keys) {
        static const std::map<char, const char*> names{
            {'7', "Button1"},     {'8', "Button2"},  {'9', "Button3"},  {'4', "Button4"},
            {'5', "Button5"},     {'6', "Button6"},  {'1', "Button7"},  {'2', "Button8"},
            {'3', "Button9"},     {'0', "Button10"}, {'D', "Button11"}, {'f', "SpeedButton3"},
            {'%', "SpeedButton4"}};
        // The keys are clicked one after another; a character that is not in the map makes at()
        // throw.
        for (const char k : keys)
            control(names.at(k))->click();
    }

    PolishLocale locale;
    VirtualTime time;
    RecordingLines lines{time};
    pulmark::TForm1 form{2, lines, time, time, time, time};
    CellReader reader;
};

} // namespace

TEST(PulmarkMainWindow, StartsWithItsLayoutPicturesAndThePortOpen) {
    MainWindow w;
    EXPECT_EQ(w.form.windowTitle(), "Pulmark COM2");
    EXPECT_EQ(w.form.size(), QSize(321, 181));
    // Eight right-aligned cells for the value and two for the unit; the percent row has one unit
    // letter and leaves its last cell blank.
    EXPECT_EQ(w.row(0), "       0ms");
    EXPECT_EQ(w.row(1), "       0Hz");
    EXPECT_EQ(w.row(2), "      50% ");
    EXPECT_EQ(w.form.image(1)->geometry(), QRect(4, 4, 16, 22));
    // Against cell 1 at (4, 4) this fits nine steps of 18 pixels across and two of 28 down.
    EXPECT_EQ(w.form.image(30)->geometry(), QRect(166, 60, 16, 22));
    EXPECT_EQ(w.control("Button11")->text(), "Del");
    EXPECT_EQ(w.control("SpeedButton3")->text(), "f [ms]");
    EXPECT_TRUE(w.control("SpeedButton3")->isChecked());
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    EXPECT_EQ(w.control<QToolButton>("ToolButton4")->toolTip(), "Ustaw na wyjściu stan wysoki");
    EXPECT_EQ(w.control<QToolButton>("ToolButton7")->accessibleName(), "Przelicz Hz na ms");
    EXPECT_EQ(w.lines.trace(), "open I1");
}

TEST(PulmarkMainWindow, KeypadEntryIsDrawnFromTheStrip) {
    MainWindow w;
    w.press("3");
    EXPECT_EQ(w.row(0), "      03ms");
    // A single typed digit keeps a zero in front of it. The frequency is 1000 / 3, whose four
    // decimals and comma fill all eight cells.
    EXPECT_EQ(w.row(1), "333,3333Hz");
    w.press("D256");
    EXPECT_EQ(w.row(0), "     256ms");
    // 1000 / 256 is 3.90625, shown with four decimals as 3,9062 and not 3,9063.
    EXPECT_EQ(w.row(1), "  3,9062Hz");
    // The % key moves entry to the duty row, so Del and 7 change that row and leave the 256 ms
    // alone.
    w.press("%D7");
    EXPECT_TRUE(w.control("SpeedButton4")->isChecked());
    EXPECT_EQ(w.row(2), "      07% ");
    EXPECT_EQ(w.row(0), "     256ms");
}

// The wave runs inside the ON click; clicks posted on virtual time reach the window in its event
// handling, as a user's would.
TEST(PulmarkMainWindow, ControlsFollowTheRunState) {
    MainWindow w;
    // The period is still the 0 of start-up and Del clears the 50 %. After the run the rows show 2
    // ms, 500 Hz (1000 / 2) and 1 %.
    w.press("%D");
    // Each flag starts at the opposite of what is expected, so the test fails if the posted check
    // never runs.
    bool keypadEnabled = true, modeEnabled = true, highEnabled = true, exitEnabled = false, onChecked = false;
    w.time.post(1ms, [&] {
        // Joined with "or", a false result means both buttons are disabled; the exit check below
        // uses "and", so true means both are enabled.
        keypadEnabled = w.control("Button1")->isEnabled() || w.control("Button11")->isEnabled();
        modeEnabled = w.control("SpeedButton3")->isEnabled() || w.control("SpeedButton4")->isEnabled();
        highEnabled = w.control<QToolButton>("ToolButton4")->isEnabled() ||
                      w.control<QToolButton>("ToolButton5")->isEnabled();
        exitEnabled = w.control<QToolButton>("ToolButton2")->isEnabled() &&
                      w.control<QToolButton>("ToolButton7")->isEnabled();
        onChecked = w.control("SpeedButton1")->isChecked() && !w.control("SpeedButton2")->isChecked();
    });
    // Posted before ON is clicked, since nothing after that click runs until the wave has been
    // stopped.
    w.time.post(3ms, [&] { w.control("SpeedButton2")->click(); });
    w.control("SpeedButton1")->click();
    EXPECT_FALSE(keypadEnabled);
    EXPECT_FALSE(modeEnabled);
    EXPECT_FALSE(highEnabled);
    EXPECT_TRUE(exitEnabled);
    EXPECT_TRUE(onChecked);
    EXPECT_TRUE(w.control("Button1")->isEnabled());
    EXPECT_TRUE(w.control<QToolButton>("ToolButton4")->isEnabled());
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    EXPECT_EQ(w.row(0), "       2ms");
    EXPECT_EQ(w.row(1), "     500Hz");
    EXPECT_EQ(w.row(2), "       1% ");
    EXPECT_EQ(w.lines.trace(), "open I1 I1 S1 S0 S0 I1");
}

// OFF and ON act again when clicked while already down: OFF while idle undoes a manual high, and
// ON while running nests a second loop that the one OFF ends together with the first.
TEST(PulmarkMainWindow, ClicksOnTheButtonAlreadyDownStillAct) {
    MainWindow w;
    w.control<QToolButton>("ToolButton4")->click();
    w.control("SpeedButton2")->click();
    int depth = 0;
    w.time.post(1ms, [&] { w.control("SpeedButton1")->click(); });
    // Posted ahead of the OFF click for the same moment, because the depth of 2 is there only
    // until OFF ends both loops.
    w.time.post(3ms, [&] { depth = w.form.engine().loopDepth(); });
    w.time.post(3ms, [&] { w.control("SpeedButton2")->click(); });
    w.control("SpeedButton1")->click();
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(w.form.engine().loopDepth(), 0);
    EXPECT_TRUE(w.control("SpeedButton2")->isChecked());
    // In order: start-up (open I1), the manual high (S1), OFF while idle (S0 I1), the first loop
    // (I1 S1 S0), the nested one (I1 S1 S0), and a single OFF (S0 I1).
    EXPECT_EQ(w.lines.trace(), "open I1 S1 S0 I1 I1 S1 S0 I1 S1 S0 S0 I1");
}

// A close box pressed while the wave runs: the cycle completes, the window closes by itself after
// the shutdown steps, and it says so once.
TEST(PulmarkMainWindow, CloseWhileRunningClosesOnceTheWaveHasStopped) {
    MainWindow w;
    w.form.show();
    int closed = 0;
    QObject::connect(&w.form, &pulmark::TForm1::closed, [&] { ++closed; });
    bool visibleAfterRequest = false;
    w.time.post(1ms, [&] {
        w.form.close();
        // Read directly after close() returns: the request is noted, but the window stays up while
        // the cycle is still going.
        visibleAfterRequest = w.form.isVisible();
    });
    w.control("SpeedButton1")->click();
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(closed, 1);
    // One cycle (I1 S1 S0) completes before the shutdown steps I0 S0 close, the same three that
    // end an idle window.
    EXPECT_EQ(w.lines.trace(), "open I1 I1 S1 S0 I0 S0 close");
}

TEST(PulmarkMainWindow, ExitButtonClosesAndToolbarAsksForTheOtherWindows) {
    MainWindow w;
    w.form.show();
    int converter = 0, about = 0, help = 0, closed = 0;
    QObject::connect(&w.form, &pulmark::TForm1::converterRequested, [&] { ++converter; });
    QObject::connect(&w.form, &pulmark::TForm1::aboutRequested, [&] { ++about; });
    QObject::connect(&w.form, &pulmark::TForm1::helpRequested, [&] { ++help; });
    QObject::connect(&w.form, &pulmark::TForm1::closed, [&] { ++closed; });
    w.control<QToolButton>("ToolButton7")->click();
    w.control<QToolButton>("ToolButton9")->click();
    w.control<QToolButton>("ToolButton10")->click();
    // The three counts are compared together, so a button that raised another window's signal
    // would show up too.
    EXPECT_EQ(std::make_tuple(converter, about, help), std::make_tuple(1, 1, 1));
    // With no wave running the window closes within the click itself, and the trace holds no cycle
    // between start-up and shutdown.
    w.control<QToolButton>("ToolButton2")->click();
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.lines.trace(), "open I1 I0 S0 close");
}

namespace {

struct ConverterWindow {
    ConverterWindow() : reader(form.strip()) {}
    // The three converter cells and whichever unit pictures are on top.
    QString display() const {
        QString out;
        for (int n : {6, 7, 8})
            out += reader.read(form.image(n));
        // isHidden() tells whether the cell itself was hidden. It works even when the form has
        // never been shown, where isVisible() would be false for each cell.
        if (form.image(1)->isHidden())
            out += QString(reader.read(form.image(9))) + reader.read(form.image(10));
        else
            out += QString(reader.read(form.image(1))) + reader.read(form.image(2));
        return out;
    }
    void press(const std::string& keys) {
        for (const char k : keys) {
            // The position in the string plus one is the button number: '7' is Button1, '0' is
            // Button10, and '>' is the convert key, Button11.
            const int number = k == '>' ? 11 : static_cast<int>(std::string("7894561230").find(k)) + 1;
            form.findChild<QPushButton*>(QStringLiteral("Button%1").arg(number))->click();
        }
    }
    pulmark::TForm2 form;
    CellReader reader;
};

} // namespace

TEST(PulmarkConverterWindow, IsASmallToolWindowAboveTheOthers) {
    ConverterWindow w;
    EXPECT_EQ(w.form.windowTitle(), "Hz >> ms");
    EXPECT_EQ(w.form.size(), QSize(121, 160));
    EXPECT_EQ(w.form.windowType(), Qt::Tool);
    EXPECT_TRUE(w.form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Without this attribute, closing the converter does not count towards Qt quitting the
    // application when its last window closes.
    EXPECT_FALSE(w.form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(w.form.findChild<QPushButton*>(QStringLiteral("Button11"))->text(), ">>");
    EXPECT_EQ(w.display(), "  0Hz");
}

TEST(PulmarkConverterWindow, ResultUncoversMsAndSurvivesHiding) {
    ConverterWindow w;
    w.form.show();
    w.press("16");
    EXPECT_EQ(w.display(), "016Hz");
    w.press(">");
    // 1000 / 16 is 62.5, shown as 62. The capitals stand for the yellow ms letters that now
    // replace the cyan Hz.
    EXPECT_EQ(w.display(), " 62MS");
    w.form.close();
    EXPECT_FALSE(w.form.isVisible());
    w.form.show();
    EXPECT_EQ(w.display(), " 62MS");
    // A digit after a result starts a new entry instead of adding to the old one, and brings the
    // Hz letters back.
    w.press("4");
    EXPECT_EQ(w.display(), " 04Hz");
}
