/*
 * Holds the about and help windows of four instruments to texts, sizes, positions, flags and
 * colours written out for each program and port. A table row gives the instrument data and the
 * port, and each parameterised test builds its own window from them under a fixed Polish locale.
 * The plain tests then follow windows through time: dismissing hides them, showing again brings
 * back the same one, and neither holds up the program's end. The widgets need a QApplication
 * before the test bodies run.
 */
#include "../../freqgen/Instrument.h"
#include "../../freqmeter/Instrument.h"
#include "../../periodgen/Instrument.h"
#include "../../seqgen/Instrument.h"
#include "AboutWindow.h"
#include "HelpWindow.h"
#include "Ui.h"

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

// One program as built: an instrument together with its port. The pointers refer to static data
// and own nothing, so the test framework can copy rows freely.
struct Deliverable {
    const char* name;
    const InstrumentInfo* instrument;
    int port;
    const char* caption;
    const char* nameLine;
    const char* versionLine;
    const char* freeCaption;
    QSize aboutSize;
    // The two bevel edges are x coordinates, the right one being x plus width and so just past the
    // line: 16 and 337 make it 321 pixels wide, 8 and 345 make it 337.
    int bevelLeft;
    int bevelRight;
    QSize helpSize;
};

void PrintTo(const Deliverable& d, std::ostream* os) {
    *os << d.name;
}

const Deliverable kDeliverables[] = {
    {"vorlen_com1",
     &vorlen::kInstrument,
     1,
     "O Programie ...",
     "Vorlen COM1",
     "v 2.1.27.02.05.qz",
     "Wolne",
     {351, 191},
     16,
     337,
     {392, 305}},
    {"vorlen_com2",
     &vorlen::kInstrument,
     2,
     "O Programie ...",
     "Vorlen COM2",
     "v 2.1.27.02.05.qz",
     "Wolne",
     {351, 191},
     16,
     337,
     {392, 305}},
    {"pulmark_com1",
     &pulmark::kInstrument,
     1,
     "O Programie...",
     "Pulmark COM1",
     "v 2.2.27.02.05.qz",
     "Wolne:",
     {349, 190},
     8,
     345,
     {392, 305}},
    {"pulmark_com2",
     &pulmark::kInstrument,
     2,
     "O Programie...",
     "Pulmark COM2",
     "v 2.2.27.02.05.qz",
     "Wolne:",
     {349, 190},
     8,
     345,
     {392, 305}},
    {"lunnick_com1",
     &lunnick::kInstrument,
     1,
     "O Programie...",
     "Lunnick COM1",
     "v 2.1.27.02.05.qz",
     "Wolne:",
     {349, 192},
     8,
     345,
     {388, 285}},
    {"brenlo_com1",
     &brenlo::kInstrument,
     1,
     "O Programie...",
     "Brenlo COM1",
     "v 2.1.27.02.05.qz",
     "Wolne:",
     {349, 190},
     8,
     345,
     {392, 249}},
    {"brenlo_com2",
     &brenlo::kInstrument,
     2,
     "O Programie...",
     "Brenlo COM2",
     "v 2.1.27.02.05.qz",
     "Wolne:",
     {349, 190},
     8,
     345,
     {392, 249}},
};

// Searches the whole tree below the window by object name. A missing control is recorded as a
// failure and null is returned, so callers must test the pointer before using it; the checks on
// other controls can still run.
template <class T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The slack of 2 is the sum over both axes. The centre of a rectangle with an even width or height
// falls between two pixels and is rounded, so each axis may be one pixel off.
void expectCentred(QWidget* window) {
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2);
}

class Windows : public testing::TestWithParam<Deliverable> {
protected:
    // The memory figure follows the user's locale; a Polish one shows its no-break space.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(Windows, AboutWindowAsLaidOut) {
    const Deliverable& d = GetParam();
    // Built inside the test and not earlier, so that the locale from SetUp is in force when the
    // memory figure is formatted.
    const auto about = std::make_unique<AboutWindow>(d.port, *d.instrument, kMemory);
    EXPECT_EQ(str(about->windowTitle()), d.caption);
    EXPECT_EQ(about->size(), d.aboutSize);
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_FALSE(about->isModal());
    EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
    expectCentred(about.get());

    // From kMemory, 536870912 bytes divided by 1024 are 524288 KB, grouped by a no-break space.
    // The free 198642237 bytes are a hair under 37 % of the total, about 36.9999999, so a figure
    // with its fraction cut off would read 36 and fail here.
    const struct {
        const char* name;
        QPoint at;
        std::string text;
    } labels[] = {
        {"Label1", {64, 16}, d.nameLine},
        {"Label2", {64, 40}, d.versionLine},
        {"Label3", {64, 64}, "Wszelkie prawa zastrzeżone."},
        {"Label5", {16, 104}, "Pamięć fizyczna dostępna dla systemu Windows:"},
        {"Label7", {256, 104}, "524\u00A0288 KB"},
        {"Label6", {16, 128}, "Zasoby systemowe:"},
        {"Label8", {256, 128}, d.freeCaption},
        {"Label9", {296, 128}, "37 %"},
    };
    for (const auto& l : labels) {
        if (auto* label = child<QLabel>(about.get(), l.name)) {
            EXPECT_EQ(str(label->text()), l.text) << l.name;
            EXPECT_EQ(label->pos(), l.at) << l.name;
        }
    }
    if (auto* image = child<QLabel>(about.get(), "Image1")) {
        EXPECT_EQ(image->geometry(), QRect(16, 16, 32, 32));
        EXPECT_EQ(image->pixmap().size(), QSize(32, 32));
    }
    if (auto* bevel = child<QFrame>(about.get(), "Bevel1")) {
        EXPECT_EQ(bevel->frameShape(), QFrame::HLine);
        EXPECT_EQ(bevel->x(), d.bevelLeft);
        EXPECT_EQ(bevel->x() + bevel->width(), d.bevelRight);
        EXPECT_EQ(bevel->y(), 88);
    }
    if (auto* ok = child<QPushButton>(about.get(), "Button1")) {
        EXPECT_EQ(str(ok->text()), "&OK");
        EXPECT_EQ(ok->geometry(), QRect(256, 152, 75, 25));
    }
}

TEST_P(Windows, HelpWindowAsLaidOut) {
    const Deliverable& d = GetParam();
    const auto help = std::make_unique<HelpWindow>(d.port, *d.instrument);
    EXPECT_EQ(str(help->windowTitle()), "Pomoc");
    EXPECT_EQ(help->size(), d.helpSize);
    EXPECT_EQ(help->minimumSize(), help->maximumSize());
    EXPECT_FALSE(help->isModal());
    EXPECT_FALSE(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    expectCentred(help.get());

    auto* memo = child<QPlainTextEdit>(help.get(), "Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), help->rect());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(memo->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(str(memo->font().family()), "Courier New");
    // QFont gives -1 here for a font set in points, so the check also demands a size set in
    // pixels.
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_FALSE(memo->font().bold() || memo->font().italic());
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(0, 0, 255));

    // Line for line: the guide starts with an empty line, and names the build's port.
    EXPECT_EQ(str(memo->document()->firstBlock().text()), "");
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("COM %1").arg(d.port)));

    // The background is set at every showing, whatever happened to it in between.
    const QColor lightYellow(255, 255, 225);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
    help->close();
    // White goes in while the window is hidden, so yellow after the next showing has to come from
    // that showing and not from a colour left over.
    QPalette other = memo->palette();
    other.setColor(QPalette::Base, Qt::white);
    memo->setPalette(other);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
}

// The row's name becomes the suffix of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllDeliverables, Windows, testing::ValuesIn(kDeliverables),
                         [](const testing::TestParamInfo<Deliverable>& info) { return info.param.name; });

// Counts shown top-level windows with this object name. A hidden window stays in Qt's list but
// adds 0; a second visible copy of a form would make the count 2.
int visibleTopLevels(const QString& objectName) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->objectName() == objectName;
    return n;
}

TEST(AboutWindow, OkAltOAndTheCloseBoxOnlyHideIt) {
    AboutWindow about(1, lunnick::kInstrument, kMemory);
    QPointer<QWidget> alive(&about);
    showAndRaise(&about);
    QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    EXPECT_TRUE(about.isHidden());

    showAndRaise(&about);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_O, Qt::AltModifier);
    // A mnemonic presses the button with its short animation, so the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isHidden(); }, 2000));

    showAndRaise(&about);
    about.close();
    EXPECT_TRUE(about.isHidden());
    // A widget that deletes itself on closing does so through a posted event. Delivering those
    // events now makes such a deletion happen before the next line, where the QPointer would have
    // turned null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
}

TEST(HelpWindow, ShownTwiceIsOneWindowThatKeepsItsPlace) {
    HelpWindow help(1, vorlen::kInstrument);
    auto* memo = help.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    showAndRaise(&help);
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);

    QScrollBar* bar = memo->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10) << "the guide is longer than the window";
    bar->setValue(10);
    help.close();
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);
    EXPECT_EQ(bar->value(), 10);
}

TEST(AboutWindow, ShownTwiceIsOneWindow) {
    AboutWindow about(2, brenlo::kInstrument, kMemory);
    showAndRaise(&about);
    showAndRaise(&about);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form3")), 1);
}

// Qt ends the event loop when the last visible parentless window with WA_QuitOnClose is closed.
// The plain QWidget has that attribute by default, so exec can return 0 here only if the two other
// windows, still open, are not counted.
TEST(SecondaryWindows, DoNotKeepTheProgramRunningAfterTheMainWindowCloses) {
    QWidget main;
    AboutWindow about(1, pulmark::kInstrument, kMemory);
    HelpWindow help(1, pulmark::kInstrument);
    main.show();
    showAndRaise(&about);
    showAndRaise(&help);
    QTimer::singleShot(0, &main, &QWidget::close);
    // Only a guard so that a fault fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// Whether a port is accepted depends on the instrument: 2 is refused by the one that has only port
// 1 in the table, while 0 and 3 are refused by instruments that have both 1 and 2.
TEST(AboutAndHelpWindows, RefuseAPortTheInstrumentIsNotBuiltFor) {
    EXPECT_THROW(AboutWindow(2, lunnick::kInstrument, kMemory), std::invalid_argument);
    EXPECT_THROW(HelpWindow(2, lunnick::kInstrument), std::invalid_argument);
    EXPECT_THROW(HelpWindow(3, vorlen::kInstrument), std::invalid_argument);
    EXPECT_THROW(AboutWindow(0, brenlo::kInstrument, kMemory), std::invalid_argument);
}

// Reads the instrument data only; no port is opened.
TEST(Instruments, OnlyTheLongPeriodGeneratorOpensItsPortWithDtrLow) {
    EXPECT_TRUE(vorlen::kInstrument.dtrOnOpen);
    EXPECT_TRUE(pulmark::kInstrument.dtrOnOpen);
    EXPECT_FALSE(lunnick::kInstrument.dtrOnOpen);
}

} // namespace
