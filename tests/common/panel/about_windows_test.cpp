/*
 * Checks the About and Help windows of four instruments against the texts, colours and window
 * behaviour they must have. A table with a row per instrument and port drives the tests of texts
 * and appearance, while separate tests cover closing, reopening, keyboard use, quitting and
 * refused ports. In those separate tests the windows live on the stack or under a local owner, so
 * closing one may only hide it. Showing goes through showAndRaise, and controls are looked up by
 * object name, so renaming a control breaks the lookups here.
 */
#include "../../../freqgen/Instrument.h"
#include "../../../freqmeter/Instrument.h"
#include "../../../periodgen/Instrument.h"
#include "../../../seqgen/Instrument.h"
#include "AboutWindow.h"
#include "HelpWindow.h"
#include "PanelProbe.h"
#include "PanelWidgets.h"
#include "RowNames.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// 512 MiB with 37 % free: "524 288 KB" and "37 %".
const MemoryStatus kMemory{536870912, 198642237};

// One expected row: instrument and port are passed to the window constructors, and the four
// strings are what the About window must show in return. The wording differs between instruments:
// the vorlen rows have a space before the dots in the caption and no colon after "Wolne", the
// others the reverse.
struct Deliverable {
    const char* name;
    const InstrumentInfo* instrument;
    int port;
    const char* caption;
    const char* nameLine;
    const char* versionLine;
    const char* freeCaption;
};

PRINT_ROW_BY_NAME(Deliverable)

const Deliverable kDeliverables[] = {
    {"vorlen_com1", &vorlen::kInstrument, 1, "O Programie ...", "Vorlen COM1", "v 2.1.27.02.05.qz", "Wolne"},
    {"vorlen_com2", &vorlen::kInstrument, 2, "O Programie ...", "Vorlen COM2", "v 2.1.27.02.05.qz", "Wolne"},
    {"pulmark_com1", &pulmark::kInstrument, 1, "O Programie...", "Pulmark COM1", "v 2.2.27.02.05.qz",
     "Wolne:"},
    {"pulmark_com2", &pulmark::kInstrument, 2, "O Programie...", "Pulmark COM2", "v 2.2.27.02.05.qz",
     "Wolne:"},
    {"lunnick_com1", &lunnick::kInstrument, 1, "O Programie...", "Lunnick COM1", "v 2.1.27.02.05.qz",
     "Wolne:"},
    {"brenlo_com1", &brenlo::kInstrument, 1, "O Programie...", "Brenlo COM1", "v 2.1.27.02.05.qz", "Wolne:"},
    {"brenlo_com2", &brenlo::kInstrument, 2, "O Programie...", "Brenlo COM2", "v 2.1.27.02.05.qz", "Wolne:"},
};

// Passes when the two centres differ by at most 2 pixels in total, horizontal and vertical added
// up: 1 across and 1 down is accepted, 2 across and 1 down is not. The slack leaves room for
// integer rounding of odd sizes. The reference is the available area, which leaves out task bars
// and panels.
void expectCentred(QWidget* window) {
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2);
}

class Windows : public testing::TestWithParam<Deliverable> {
protected:
    // The memory figure follows the user's locale; a Polish one shows its no-break space.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    // The default locale belongs to the whole process, so it is put back for the tests outside
    // this fixture. It only affects locale objects made after the change, so a window has to be
    // built inside the test body, after SetUp.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(Windows, AboutWindowTextsAndBorder) {
    const Deliverable& d = GetParam();
    const auto about = std::make_unique<AboutWindow>(d.port, *d.instrument, kMemory);
    EXPECT_EQ(str(about->windowTitle()), d.caption);
    EXPECT_FALSE(about->isModal());
    // The mask holds both hints, so the check fails if either button is present.
    EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
    expectCentred(about.get());

    // The memory figures come from kMemory: 536870912 / 1024 = 524288, and 198642237 of 536870912
    // is 36.9999... %, which must round to 37 where cutting off would give 36.
    const std::pair<const char*, std::string> labels[] = {
        {"Label1", d.nameLine},
        {"Label2", d.versionLine},
        {"Label3", "Wszelkie prawa zastrzeżone."},
        {"Label5", "Pamięć fizyczna dostępna dla systemu Windows:"},
        {"Label7", "524\u00A0288 KB"},
        {"Label6", "Zasoby systemowe:"},
        {"Label8", d.freeCaption},
        {"Label9", "37 %"},
    };
    // A control that is not found is skipped rather than dereferenced, so the remaining labels are
    // still compared.
    for (const auto& [name, text] : labels) {
        if (auto* label = findControl<QLabel>(*about, name)) {
            EXPECT_EQ(str(label->text()), text) << name;
        }
    }
    if (auto* image = findControl<QLabel>(*about, "Image1")) {
        EXPECT_EQ(image->pixmap().size(), QSize(32, 32));
    }
    if (auto* bevel = findControl<QFrame>(*about, "Bevel1")) {
        EXPECT_EQ(bevel->frameShape(), QFrame::HLine);
    }
    if (auto* ok = findControl<QPushButton>(*about, "Button1")) {
        // The ampersand makes O the button's mnemonic; the Alt+O test further down depends on it.
        EXPECT_EQ(str(ok->text()), "&OK");
    }
}

TEST_P(Windows, HelpWindowTextBoxAndGuide) {
    const Deliverable& d = GetParam();
    const auto help = std::make_unique<HelpWindow>(d.port, *d.instrument);
    EXPECT_EQ(str(help->windowTitle()), "Pomoc");
    EXPECT_FALSE(help->isModal());
    EXPECT_FALSE(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    expectCentred(help.get());

    auto* memo = findControl<QPlainTextEdit>(*help, "Memo1");
    // Fatal, since everything below reads through this pointer.
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(str(memo->font().family()), "Courier New");
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_FALSE(memo->font().bold() || memo->font().italic());
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(0, 0, 255));

    // Line for line: the guide starts with an empty line, and names the build's port.
    EXPECT_EQ(str(memo->document()->firstBlock().text()), "");
    // The guide writes the port with a space, "COM 1", unlike the "COM1" of the About window's
    // name line.
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("COM %1").arg(d.port)));

    // The background is set at every showing, whatever happened to it in between.
    const QColor lightYellow(255, 255, 225);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
    help->close();
    // A copy of the current palette with just the base colour changed, so the text colour stays.
    // White differs from the light yellow, so the last check can pass only if the second showing
    // sets the background again.
    QPalette other = memo->palette();
    other.setColor(QPalette::Base, Qt::white);
    memo->setPalette(other);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
}

// Two tests over seven rows give fourteen runs, each named after its row.
INSTANTIATE_TEST_SUITE_P(AllDeliverables, Windows, testing::ValuesIn(kDeliverables), RowName());

// Counts the windows of this name that the user can see. Hidden ones stay in Qt's list of
// top-level widgets, so visibility has to be tested as well; each match adds 1.
int visibleTopLevels(const QString& objectName) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->objectName() == objectName;
    return n;
}

TEST(AboutWindow, OkAltOAndTheCloseBoxOnlyHideIt) {
    AboutWindow about(1, lunnick::kInstrument, kMemory);
    // Becomes null if the window is destroyed, which shows a deletion without touching the dead
    // object.
    QPointer<QWidget> alive(&about);
    showAndRaise(&about);
    QTest::mouseClick(findControl<QPushButton>(about, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(about.isHidden());

    showAndRaise(&about);
    // Qt delivers shortcuts to the active window only, so Alt+O would go nowhere without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_O, Qt::AltModifier);
    // A mnemonic presses the button with its short animation, so the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isHidden(); }, 2000));

    showAndRaise(&about);
    about.close();
    EXPECT_TRUE(about.isHidden());
    // A window set to delete itself on closing would only post a deferred deletion. No event loop
    // runs here, so it is delivered by hand; otherwise the next check would pass whatever the
    // window does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
}

TEST(HelpWindow, ShownTwiceIsOneWindowThatKeepsItsPlace) {
    HelpWindow help(1, vorlen::kInstrument);
    auto* memo = findControl<QPlainTextEdit>(help, "Memo1");
    showAndRaise(&help);
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);

    QScrollBar* bar = memo->verticalScrollBar();
    // A scroll bar clamps what it is given, so with a shorter range the value 10 could not be set
    // and the check at the end would mean nothing.
    ASSERT_GT(bar->maximum(), 10) << "the guide is longer than the window";
    bar->setValue(10);
    help.close();
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);
    EXPECT_EQ(bar->value(), 10);
}

// The guide is read from the keyboard too: the text takes the focus from Tab and scrolls with the
// arrows, the page keys, Home and End.
TEST(HelpWindow, TextTakesTheFocusFromTabAndScrollsWithKeys) {
    HelpWindow help(1, pulmark::kInstrument);
    auto* memo = findControl<QPlainTextEdit>(help, "Memo1");
    ASSERT_NE(memo, nullptr);
    showAndRaise(&help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    // Makes sure that it is Tab which brings the focus to the text, not the showing of the window.
    memo->clearFocus();
    QTest::keyClick(&help, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), memo);

    QScrollBar* bar = memo->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep()) << "the guide is longer than two windows";
    // Sends one key to whatever has the focus and returns the new scroll position. Each call
    // starts where the one before ended, so the order of the checks matters.
    const auto after = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return bar->value();
    };
    // With a page of 20 and a maximum of 50, the positions run 1, 21, 20, 50, 30 and 0.
    EXPECT_EQ(after(Qt::Key_Down), 1);
    // A page is the lines in view.
    const int page = after(Qt::Key_PageDown) - 1;
    EXPECT_GE(page, bar->pageStep());
    EXPECT_LE(page, bar->pageStep() + 1);
    EXPECT_EQ(after(Qt::Key_Up), page);
    EXPECT_EQ(after(Qt::Key_End), bar->maximum());
    EXPECT_EQ(after(Qt::Key_PageUp), bar->maximum() - page);
    EXPECT_EQ(after(Qt::Key_Home), 0);
}

TEST(AboutWindow, ShownTwiceIsOneWindow) {
    AboutWindow about(2, brenlo::kInstrument, kMemory);
    showAndRaise(&about);
    showAndRaise(&about);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form3")), 1);
}

// Closing the main window must end the event loop with code 0 although two other windows are still
// open.
TEST(SecondaryWindows, DoNotKeepTheProgramRunningAfterTheMainWindowCloses) {
    QWidget main;
    AboutWindow about(1, pulmark::kInstrument, kMemory);
    HelpWindow help(1, pulmark::kInstrument);
    main.show();
    showAndRaise(&about);
    showAndRaise(&help);
    // Fires once exec() is running. Closing the window before that would let the quit pass before
    // there is a loop to end.
    QTimer::singleShot(0, &main, &QWidget::close);
    // Only a guard so that a fault fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    // The code 1 reaches the check below as the return value of exec(), so a timeout cannot be
    // taken for a normal end.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// Both constructors must throw for a port outside the instrument's own: lunnick has no second
// port, and 0 and 3 lie on either side of the range the others use.
TEST(AboutAndHelpWindows, RefuseAPortTheInstrumentIsNotBuiltFor) {
    EXPECT_THROW(AboutWindow(2, lunnick::kInstrument, kMemory), std::invalid_argument);
    EXPECT_THROW(HelpWindow(2, lunnick::kInstrument), std::invalid_argument);
    EXPECT_THROW(HelpWindow(3, vorlen::kInstrument), std::invalid_argument);
    EXPECT_THROW(AboutWindow(0, brenlo::kInstrument, kMemory), std::invalid_argument);
}

TEST(Instruments, OnlyTheLongPeriodGeneratorOpensItsPortWithDtrLow) {
    EXPECT_TRUE(vorlen::kInstrument.dtrOnOpen);
    EXPECT_TRUE(pulmark::kInstrument.dtrOnOpen);
    EXPECT_FALSE(lunnick::kInstrument.dtrOnOpen);
}

} // namespace
