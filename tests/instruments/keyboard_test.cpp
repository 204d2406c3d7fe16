// The four main windows driven from the keyboard alone, as a user would: what a key may and may not do
// at start-up, and the keyboard's digits on the generators' keypads. Keys go where a user's would, to
// the control that has the focus in the active window.

#include "Keys.h"
#include "MainWindows.h"
#include "RowNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A window on its rig, and how often it said it closed.
struct Bench : WindowRig {
    std::unique_ptr<InstrumentWindow> window;
    int closed = 0;
};

struct Instrument {
    std::string name;
    std::function<void(Bench&)> make;
    // The control that has the focus when the window first shows.
    const char* startFocus;
};

PRINT_ROW_BY_NAME(Instrument)

const Instrument kVorlen{"vorlen", [](Bench& b) { b.window = vorlenWindow(b); }, "RichEdit1"};
const Instrument kPulmark{"pulmark", [](Bench& b) { b.window = pulmarkWindow(b); }, "Button1"};
const Instrument kLunnick{"lunnick", [](Bench& b) { b.window = lunnickWindow(b); }, "Button1"};
const Instrument kBrenlo{"brenlo", [](Bench& b) { b.window = brenloWindow(b); }, "ToolButton5"};

// A bench with its window shown and active, as at program start.
std::unique_ptr<Bench> started(const Instrument& instrument) {
    auto bench = std::make_unique<Bench>();
    instrument.make(*bench);
    QObject::connect(bench->window.get(), &InstrumentWindow::closed, [b = bench.get()] { ++b->closed; });
    bench->window->show();
    bench->window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(bench->window.get()));
    return bench;
}

// Presses a key on whatever has the focus.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the focus";
    QTest::keyClick(focus, k, modifiers);
}

// What a stray key must leave alone: the buttons that are down (ON/OFF, the run mode, the units,
// Start/Stop), the lines, and the window itself.
std::string state(const Bench& b) {
    std::string s = b.lines.trace() + " |";
    for (const QAbstractButton* button : b.window->findChildren<QAbstractButton*>())
        if (button->isChecked())
            s += " " + button->objectName().toStdString();
    return s + (b.window->isVisible() ? " shown" : " gone") + " closed " + std::to_string(b.closed);
}

// The pictures of the display's cells, in the order of their names.
std::vector<QImage> cells(const QWidget& window) {
    std::vector<QImage> images;
    for (int n = 1;; ++n) {
        const auto* cell = window.findChild<QLabel*>(QStringLiteral("Image%1").arg(n));
        if (cell == nullptr)
            return images;
        images.push_back(cell->pixmap().toImage());
    }
}

class AnyInstrument : public testing::TestWithParam<Instrument> {};

// Focused anywhere, an arrow key only moves the focus: on OFF it no longer starts a run, on a run mode
// or unit it changes nothing.
TEST_P(AnyInstrument, ArrowKeysNeverPressAButton) {
    const auto b = started(GetParam());
    const std::string before = state(*b);
    std::vector<QWidget*> focusable;
    for (QWidget* w : b->window->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            focusable.push_back(w);
    ASSERT_FALSE(focusable.empty());
    for (QWidget* w : focusable) {
        for (const Qt::Key arrow : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
            w->setFocus(Qt::TabFocusReason);
            key(arrow);
            EXPECT_EQ(state(*b), before) << w->objectName().toStdString() << ", arrow " << arrow;
        }
    }
    b->time.advance(3s);
    EXPECT_EQ(state(*b), before);
}

// Tab reaches every control that is enabled, ON and each button of a group included, since the arrows
// no longer choose within a group.
TEST_P(AnyInstrument, TabReachesEveryControl) {
    const auto b = started(GetParam());
    std::set<QString> reached;
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget()->objectName());
        key(Qt::Key_Tab);
    }
    for (const QAbstractButton* button : b->window->findChildren<QAbstractButton*>())
        if (button->isEnabled() && button->isVisible()) {
            EXPECT_TRUE(reached.contains(button->objectName())) << button->objectName().toStdString();
        }
}

// The window starts with the focus, drawn, on a control whose keys do nothing harmful: Space, Enter
// and the arrows there start nothing and end nothing.
TEST_P(AnyInstrument, StartsWithAHarmlessFocusThatIsDrawn) {
    const auto b = started(GetParam());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), GetParam().startFocus);
    const QImage drawn = focus->grab().toImage();
    focus->clearFocus();
    EXPECT_NE(focus->grab().toImage(), drawn) << "the focus is not drawn";
    focus->setFocus();

    const std::string before = state(*b);
    // An arrow and its opposite bring the focus back to where it started.
    for (const Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Right,
                            Qt::Key_Left, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
        key(k);
        EXPECT_EQ(state(*b), before) << "after key " << k;
    }
    b->time.advance(3s);
    EXPECT_EQ(state(*b), before);
}

INSTANTIATE_TEST_SUITE_P(AllInstruments, AnyInstrument, testing::Values(kVorlen, kPulmark, kLunnick, kBrenlo),
                         RowName());

class Generator : public testing::TestWithParam<Instrument> {};

// The keyboard's digits, on the main block or the number pad, and Backspace and Delete as "Del", type
// on the keypad exactly as clicks on its buttons do, wherever the focus is outside the editor; while a
// run has the keypad disabled, they are ignored as its clicks are.
TEST_P(Generator, KeyboardDigitsTypeOnTheKeypadAsClicksDo) {
    const auto typed = started(GetParam());
    Bench clicked;
    GetParam().make(clicked);
    if (QApplication::focusWidget() == typed->window->findChild<QWidget*>(QStringLiteral("RichEdit1")))
        key(Qt::Key_Tab); // out of the editor, which keeps its keys

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        char button; // the keypad's: a digit, or 'D' for "Del"
    };
    const Step steps[] = {{Qt::Key_2, Qt::NoModifier, '2'},         {Qt::Key_5, Qt::KeypadModifier, '5'},
                          {Qt::Key_Backspace, Qt::NoModifier, 'D'}, {Qt::Key_9, Qt::NoModifier, '9'},
                          {Qt::Key_0, Qt::KeypadModifier, '0'},     {Qt::Key_Delete, Qt::NoModifier, 'D'},
                          {Qt::Key_8, Qt::KeypadModifier, '8'},     {Qt::Key_1, Qt::NoModifier, '1'}};
    const auto typeAll = [&](bool alsoClick) {
        for (const Step& s : steps) {
            key(s.key, s.modifiers);
            if (alsoClick)
                clicked.window->findChild<QAbstractButton*>(keypadButtonFor(s.button))->click();
            EXPECT_EQ(cells(*typed->window), cells(*clicked.window)) << "after key " << s.key;
        }
    };
    typeAll(true);
    // With the focus on OFF too.
    typed->window->findChild<QWidget*>(QStringLiteral("SpeedButton2"))->setFocus(Qt::TabFocusReason);
    typeAll(true);

    for (Bench* b : {typed.get(), &clicked}) {
        if (b->vorlen)
            b->vorlen->document.setPlainText(QStringLiteral("0110")); // a run that lasts
        auto* on = b->window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
        on->click();
        ASSERT_TRUE(on->isChecked());
    }
    ASSERT_EQ(cells(*typed->window), cells(*clicked.window));
    typeAll(false);
    for (Bench* b : {typed.get(), &clicked}) {
        b->window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"))->click();
        b->time.advance(1s);
    }
    EXPECT_EQ(cells(*typed->window), cells(*clicked.window));
}

INSTANTIATE_TEST_SUITE_P(Generators, Generator, testing::Values(kVorlen, kPulmark, kLunnick), RowName());

// The sequence editor keeps its own keys: digits, Backspace and Delete edit the sequence, never the
// period.
TEST(SequenceEditorFocus, KeepsItsOwnKeys) {
    const auto b = started(kVorlen);
    const auto periodRow = [&] {
        const std::vector<QImage> all = cells(*b->window);
        return std::vector<QImage>(all.begin(), all.begin() + 10);
    };
    const std::vector<QImage> period = periodRow();
    for (const Qt::Key k :
         {Qt::Key_1, Qt::Key_0, Qt::Key_1, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Left, Qt::Key_Delete})
        key(k);
    key(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(b->vorlen->document.toPlainText(), QStringLiteral("10"));
    EXPECT_EQ(periodRow(), period);
}

} // namespace
