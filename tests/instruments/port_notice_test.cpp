// A port that cannot be used shows in the main window of every instrument, in a strip under the
// window's layout that says what is wrong and what to do; a usable port leaves the window exactly as
// laid out, before and after.

#include "MainWindows.h"
#include "PortNotice.h"
#include "QtPrint.h"
#include "RowNames.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// One row of the parameterised test, so one instrument's main window. Its use goes both to the
// notice under test and to portNoticeText, because the wording differs by use. make takes the
// fixture's rig, so the window is built anew for each case.
struct Window {
    const char* name;
    PortUse use;
    std::function<std::unique_ptr<InstrumentWindow>(WindowRig&)> make;
};

PRINT_ROW_BY_NAME(Window)

const Window kWindows[] = {
    {"vorlen", PortUse::Output, vorlenWindow},
    {"pulmark", PortUse::Output, pulmarkWindow},
    {"lunnick", PortUse::Output, lunnickWindow},
    {"brenlo", PortUse::Input, brenloWindow},
};

class PortNoticeInWindow : public testing::TestWithParam<Window> {
protected:
    // Members are built in the order they are declared, so rig is ready before make uses it and
    // outlives the window. The picture is taken before any notice exists, which makes it the
    // reference for every later comparison.
    PortNoticeInWindow() : window(GetParam().make(rig)) {
        window->show();
        laidOut = window->grab().toImage();
    }
    PortReport report{PortState::Open, QStringLiteral("/dev/ttyUSB0"), {}};
    // The lambda reads report at the time it is called, so a test changes report.state in place
    // and then calls status.refresh() to pass the change on.
    PortStatus status{[this] { return report; }};
    WindowRig rig;
    std::unique_ptr<InstrumentWindow> window;
    QImage laidOut;
};

TEST_P(PortNoticeInWindow, ShowsWhileThePortIsUnusableAndLeavesTheLayoutAsItWas) {
    // Taken while the window is still bare, so the checks below can tell added height from the
    // original layout.
    const QSize size = window->size();
    // The pointer is not kept: the test looks for the notice only through the window, by object
    // name, as a QLabel.
    new PortNotice(window.get(), status, GetParam().use);
    EXPECT_EQ(window->grab().toImage(), laidOut) << "a usable port changes no pixel";

    // The states follow each other on one window with no return to Open in between, so each must
    // replace the text left by the one before.
    for (const PortState state :
         {PortState::Absent, PortState::Busy, PortState::Denied, PortState::Console, PortState::Gone}) {
        report.state = state;
        status.refresh();
        const auto* notice = window->findChild<QLabel*>(QStringLiteral("portNotice"));
        // Must be an ASSERT, since the lines below dereference notice.
        ASSERT_TRUE(notice && notice->isVisible()) << portStateName(state);
        EXPECT_EQ(notice->text(), portNoticeText(report, GetParam().use));
        // The line above compares the label with the function that words it; this one checks by
        // itself that the user sees the device.
        EXPECT_TRUE(notice->text().contains(u"/dev/ttyUSB0"));
        EXPECT_EQ(window->width(), size.width());
        // A lower bound: the window must grow by at least one line of the notice's own font.
        EXPECT_GE(window->height(), size.height() + notice->fontMetrics().height()) << "the notice is whole";
        // QRect::bottom() is top + height - 1, so a strip that ends flush with a window 200 high
        // has its bottom at 199.
        EXPECT_EQ(notice->geometry().bottom(), window->height() - 1);
        // The window is taller now and images of different sizes never compare equal, so the
        // picture is first cut to the old size.
        EXPECT_EQ(window->grab().toImage().copy(QRect(QPoint(), size)), laidOut)
            << "the layout above the notice stays as it was";
    }

    report.state = PortState::Open;
    status.refresh();
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->grab().toImage(), laidOut) << "the notice is gone";
}

INSTANTIATE_TEST_SUITE_P(MainWindows, PortNoticeInWindow, testing::ValuesIn(kWindows), RowName());

// What the notice says: the device, the holder where one is known, and what to do.
TEST(PortNoticeText, SaysWhatIsWrongAndWhatToDo) {
    struct Case {
        PortReport report;
        PortUse use;
        QString text;
    };
    const QString port = QStringLiteral("/dev/ttyUSB0");
    // Pairs of rows show what changes the text. Busy names the holder when there is one and says
    // "inny program" when it is empty; Gone tells an Output user that the program resumes by
    // itself, but an Input user to start it again. Open gives an empty text.
    const Case cases[] = {
        {{PortState::Open, port, {}}, PortUse::Output, QString()},
        {{PortState::Absent, port, {}},
         PortUse::Output,
         QStringLiteral("Brak portu /dev/ttyUSB0. Wyjście nie działa. Podłącz adapter lub sprawdź "
                        "urządzenie, potem uruchom program ponownie.")},
        {{PortState::Busy, port, QStringLiteral("minicom, PID 1234")},
         PortUse::Input,
         QStringLiteral("Port /dev/ttyUSB0 jest zajęty przez minicom, PID 1234. Miernik nie mierzy. Zamknij "
                        "tamten program i uruchom ten ponownie.")},
        {{PortState::Busy, port, {}},
         PortUse::Output,
         QStringLiteral("Port /dev/ttyUSB0 jest zajęty przez inny program. Wyjście nie działa. Zamknij "
                        "tamten program i uruchom ten ponownie.")},
        {{PortState::Gone, port, {}},
         PortUse::Output,
         QStringLiteral("Port /dev/ttyUSB0 zniknął w czasie pracy. Wyjście nie działa. Podłącz adapter "
                        "ponownie: program sam wróci do pracy.")},
        {{PortState::Gone, port, {}},
         PortUse::Input,
         QStringLiteral("Port /dev/ttyUSB0 zniknął w czasie pracy. Miernik nie mierzy. Podłącz adapter "
                        "ponownie i uruchom program ponownie.")},
        {{PortState::Denied, port, {}},
         PortUse::Output,
         QStringLiteral("Brak dostępu do portu /dev/ttyUSB0. Wyjście nie działa. Dołącz do grupy dialout "
                        "(sudo usermod -aG dialout $USER), zaloguj się ponownie i uruchom program.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portNoticeText(c.report, c.use), c.text);
}

} // namespace
