/*
 * Puts the concrete about and help forms of four instruments through one set of checks, reaching
 * them by their common base types. Factories stand in for the windows in the test parameters: each
 * test calls one, gets a fresh window it owns, and compares texts, flags and colours with the
 * expected strings beside the factory. The plain tests build forms directly and follow them
 * through hiding, showing again, ending the program and refused ports. Positions inside the
 * windows are not compared, only the centring on the screen.
 */
#include "InstrumentWindows.h"
#include "PanelProbe.h"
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
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// 512 MiB with 37 % free: "524 288 KB" and "37 %".
const MemoryStatus kMemory{536870912, 198642237};

// Holds factories and not windows, because parameters are made when the tests are registered,
// before SetUp has set the locale, and a widget can be built only once a QApplication exists.
struct Deliverable {
    const char* name;
    std::function<std::unique_ptr<AboutWindow>()> about;
    std::function<std::unique_ptr<HelpWindow>()> help;
    const char* caption;
    const char* nameLine;
    const char* versionLine;
    const char* freeCaption;
    const char* port; // as the guide names it
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside Deliverable.
// It makes a failing case show its name.
void PrintTo(const Deliverable& d, std::ostream* os) {
    *os << d.name;
}

// Fills in what follows from the form types and the port; the caption and the name, version and
// free texts stay null until deliverables() sets them. Each call of a factory builds a new form
// and hands it over as its base type, which is enough to destroy it, since QWidget's destructor is
// virtual. Any port but 1 is named "COM 2".
template <class About, class Help> Deliverable deliverable(const char* name, int port) {
    Deliverable d{};
    d.name = name;
    d.about = [port] { return std::make_unique<About>(port, nullptr, kMemory); };
    d.help = [port] { return std::make_unique<Help>(port); };
    d.port = port == 1 ? "COM 1" : "COM 2";
    return d;
}

// The loops go over pointers so that they change the named variables themselves. The return copies
// those into the vector, so each text has to be set before it.
std::vector<Deliverable> deliverables() {
    auto vorlen1 = deliverable<vorlen::TForm2, vorlen::TForm4>("vorlen_com1", 1);
    auto vorlen2 = deliverable<vorlen::TForm2, vorlen::TForm4>("vorlen_com2", 2);
    for (Deliverable* d : {&vorlen1, &vorlen2}) {
        d->caption = "O Programie ...";
        d->versionLine = "v 2.1.27.02.05.qz";
        d->freeCaption = "Wolne";
    }
    vorlen1.nameLine = "Vorlen COM1";
    vorlen2.nameLine = "Vorlen COM2";

    auto pulmark1 = deliverable<pulmark::TForm3, pulmark::TForm4>("pulmark_com1", 1);
    auto pulmark2 = deliverable<pulmark::TForm3, pulmark::TForm4>("pulmark_com2", 2);
    auto lunnick1 = deliverable<lunnick::TForm3, lunnick::TForm4>("lunnick_com1", 1);
    auto brenlo1 = deliverable<brenlo::TForm3, brenlo::TForm4>("brenlo_com1", 1);
    auto brenlo2 = deliverable<brenlo::TForm3, brenlo::TForm4>("brenlo_com2", 2);
    for (Deliverable* d : {&pulmark1, &pulmark2, &lunnick1, &brenlo1, &brenlo2}) {
        d->caption = "O Programie...";
        d->versionLine = "v 2.1.27.02.05.qz";
        d->freeCaption = "Wolne:";
    }
    pulmark1.nameLine = "Pulmark COM1";
    pulmark2.nameLine = "Pulmark COM2";
    // Must come after the loop, which gives all five programs the 2.1 text; set earlier, these two
    // would be overwritten.
    pulmark1.versionLine = pulmark2.versionLine = "v 2.2.27.02.05.qz";
    lunnick1.nameLine = "Lunnick COM1";
    brenlo1.nameLine = "Brenlo COM1";
    brenlo2.nameLine = "Brenlo COM2";
    return {vorlen1, vorlen2, pulmark1, pulmark2, lunnick1, brenlo1, brenlo2};
}

void expectCentred(QWidget* window) {
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2);
}

class Windows : public testing::TestWithParam<Deliverable> {
protected:
    // The memory figure follows the user's locale; a Polish one shows its no-break space.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    // The default locale belongs to the whole process, so a Polish one left in place would carry
    // over into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(Windows, AboutWindowTextsAndBorder) {
    const Deliverable& d = GetParam();
    const auto about = d.about();
    EXPECT_EQ(str(about->windowTitle()), d.caption);
    EXPECT_FALSE(about->isModal());
    EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
    expectCentred(about.get());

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
        EXPECT_EQ(str(ok->text()), "&OK");
    }
}

TEST_P(Windows, HelpWindowTextBoxAndGuide) {
    const Deliverable& d = GetParam();
    const auto help = d.help();
    EXPECT_EQ(str(help->windowTitle()), "Pomoc");
    EXPECT_FALSE(help->isModal());
    EXPECT_FALSE(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    expectCentred(help.get());

    auto* memo = findControl<QPlainTextEdit>(*help, "Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(memo->focusPolicy() & Qt::TabFocus);
    // The cursor is read from the viewport, the child that lies under the mouse in a scroll area;
    // QPlainTextEdit shows an I-beam there unless told otherwise.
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
    EXPECT_TRUE(memo->toPlainText().contains(QLatin1String(d.port)));

    // The background is set at every showing, whatever happened to it in between.
    const QColor lightYellow(255, 255, 225);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
    help->close();
    QPalette other = memo->palette();
    other.setColor(QPalette::Base, Qt::white);
    memo->setPalette(other);
    showAndRaise(help.get());
    EXPECT_EQ(memo->palette().color(QPalette::Base), lightYellow);
}

// ValuesIn copies the elements, so the temporary vector may go away; the factories live on in the
// copies.
INSTANTIATE_TEST_SUITE_P(AllDeliverables, Windows, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& info) { return info.param.name; });

int visibleTopLevels(const QString& objectName) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->objectName() == objectName;
    return n;
}

TEST(AboutWindow, OkAltOAndTheCloseBoxOnlyHideIt) {
    lunnick::TForm3 about(1, nullptr, kMemory);
    QPointer<QWidget> alive(&about);
    showAndRaise(&about);
    QTest::mouseClick(findControl<QPushButton>(about, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(about.isHidden());

    showAndRaise(&about);
    // A mnemonic is a shortcut, and Qt matches shortcuts against the active window. Without
    // activation the key press would say nothing about the button, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_O, Qt::AltModifier);
    // A mnemonic presses the button with its short animation, so the click comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isHidden(); }, 2000));

    showAndRaise(&about);
    about.close();
    EXPECT_TRUE(about.isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive.isNull());
}

TEST(HelpWindow, ShownTwiceIsOneWindowThatKeepsItsPlace) {
    vorlen::TForm4 help(1);
    auto* memo = findControl<QPlainTextEdit>(help, "Memo1");
    showAndRaise(&help);
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);

    QScrollBar* bar = memo->verticalScrollBar();
    // setValue clamps to the bar's range, so with a maximum below 10 the last comparison would
    // fail for a reason that has nothing to do with reopening.
    ASSERT_GT(bar->maximum(), 10) << "the guide is longer than the window";
    bar->setValue(10);
    help.close();
    showAndRaise(&help);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form4")), 1);
    EXPECT_EQ(bar->value(), 10);
}

TEST(AboutWindow, ShownTwiceIsOneWindow) {
    brenlo::TForm3 about(2, nullptr, kMemory);
    showAndRaise(&about);
    showAndRaise(&about);
    EXPECT_EQ(visibleTopLevels(QStringLiteral("Form3")), 1);
}

TEST(SecondaryWindows, DoNotKeepTheProgramRunningAfterTheMainWindowCloses) {
    QWidget main;
    pulmark::TForm3 about(1, nullptr, kMemory);
    pulmark::TForm4 help(1);
    main.show();
    showAndRaise(&about);
    showAndRaise(&help);
    // Queued now but run only once exec is under way, so the main window closes while there is a
    // loop to end.
    QTimer::singleShot(0, &main, &QWidget::close);
    // Only a guard so that a fault fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    // The exit code 1 tells a timeout from the 0 of an ordinary quit. The timer is local, so it
    // cannot fire into a later test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// The constructors themselves throw, so a refused port leaves no window behind. Both kinds of form
// are tried, with a port another instrument accepts (2) and with numbers outside the list above (0
// and 3).
TEST(InstrumentWindows, RefuseAPortTheInstrumentIsNotBuiltFor) {
    EXPECT_THROW(lunnick::TForm3(2, nullptr, kMemory), std::invalid_argument);
    EXPECT_THROW(lunnick::TForm4(2), std::invalid_argument);
    EXPECT_THROW(vorlen::TForm4(3), std::invalid_argument);
    EXPECT_THROW(brenlo::TForm3(0, nullptr, kMemory), std::invalid_argument);
}

} // namespace
