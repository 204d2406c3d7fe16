// The layout of the seven kinds of window, written down once: client size, where every control sits
// and how big it is, and the toolbar's buttons left to right. Each position is given inside its
// enclosing element, as the layout is drawn.

#include "AboutWindow.h"
#include "HelpWindow.h"
#include "MainWindows.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "freqgen/ConverterWindow.h"
#include "freqgen/Instrument.h"
#include "freqmeter/Instrument.h"
#include "periodgen/Instrument.h"
#include "seqgen/Instrument.h"

#include <QAccessible>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One element of a window's layout. It is the control of that object name or, for a panel that has
// none, the `up`-th parent of that control. It sits at `at` inside the element called `in` (the
// client area when empty); a negative width or height is one the table does not give.
struct Element {
    // The name other elements use in their `in`, so it must be unique within a layout: the lookup
    // takes the first match.
    std::string what;
    std::string control;
    int up;
    std::string in;
    QPoint at;
    QSize size;
};

// One row of the table, from which all three tests below work. It holds a maker rather than a
// window, so that each test builds its own.
struct Layout {
    std::string name;
    // The rig belongs to the fixture and must outlive the window; the makers for the converter,
    // About and Help windows ignore it.
    std::function<std::unique_ptr<QWidget>(WindowRig&)> make;
    QSize client;
    std::vector<Element> elements;
    // Toolbar buttons left to right, with their hints.
    std::vector<std::pair<const char*, const char*>> toolbar;
};

PRINT_ROW_BY_NAME(Layout)

const QSize kCell(16, 22);
// The keypad steps 32 across and 24 down, so these keys stand 7 apart both ways.
const QSize kDigitKey(25, 17);
// Two digit keys and the gap between them: 25 + 7 + 25 = 57.
const QSize kWideKey(57, 17);

// Cells ImageN, left to right from x = 4, `pitch` apart, on one row of a black panel.
void addCells(std::vector<Element>& to, const std::string& in, std::initializer_list<int> numbers, int y,
              int pitch = 18) {
    int x = 4;
    // Place follows the order of the list, not the number: {8, 1, 2} with pitch 20 puts Image8 at
    // x = 4, Image1 at 24 and Image2 at 44.
    for (const int n : numbers) {
        const std::string name = "Image" + std::to_string(n);
        to.push_back({name, name, 0, in, {x, y}, kCell});
        x += pitch;
    }
}

// The keypad's eleven buttons, rows 7 8 9 / 4 5 6 / 1 2 3 / 0 and the wide key, from row `top`.
void addKeypad(std::vector<Element>& to, const std::string& in, int top) {
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "Button" + std::to_string(n);
        // n - 1 counts from zero, so the remainder gives the column and the whole quotient the
        // row. Button6: 5 % 3 = 2 and 5 / 3 = 1, so x = 8 + 64 = 72 and y = top + 24.
        to.push_back({name, name, 0, in, {8 + 32 * ((n - 1) % 3), top + 24 * ((n - 1) / 3)}, kDigitKey});
    }
    to.push_back({"Button10", "Button10", 0, in, {8, top + 72}, kDigitKey});
    // Starts in the second column (8 + 32 = 40) and ends at 40 + 57 = 97, level with the right
    // edge of the third column, 72 + 25.
    to.push_back({"Button11", "Button11", 0, in, {40, top + 72}, kWideKey});
}

// Every panel here has an object name, so `up` stays 0. The toolbar's width is left open with -1,
// and only its height is checked.
Layout vorlenMain() {
    Layout l{"vorlen_main",
             vorlenWindow,
             {306, 263},
             {{"toolbar", "ToolBar1", 0, "", {0, 0}, {-1, 26}},
              {"sequence editor", "RichEdit1", 0, "", {0, 28}, {305, 109}},
              {"display frame", "Panel1", 0, "", {0, 140}, {194, 93}},
              {"black panel", "Panel3", 0, "display frame", {4, 4}, {186, 85}},
              {"keypad panel", "Panel2", 0, "", {200, 140}, {105, 122}},
              {"ON/OFF panel", "Panel4", 0, "", {0, 236}, {194, 26}},
              {"OFF", "SpeedButton2", 0, "ON/OFF panel", {24, 4}, {58, 17}},
              {"ON", "SpeedButton1", 0, "ON/OFF panel", {112, 4}, {58, 17}}},
             {{"ToolButton2", "Nowy"},
              {"ToolButton3", "Otwórz"},
              {"ToolButton4", "Zapisz"},
              {"ToolButton6", "Ustaw na wyjściu stan wysoki"},
              {"ToolButton7", "Ustaw na wyjściu stan niski"},
              {"ToolButton9", "Praca sekwencyjna"},
              {"ToolButton10", "Praca w pętli"},
              {"ToolButton12", "Sekwencja zapisana"},
              {"ToolButton13", "Sekwencja losowa"},
              {"ToolButton15", "O Programie..."},
              {"ToolButton16", "Pomoc"}}};
    addCells(l.elements, "black panel", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
    addCells(l.elements, "black panel", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 31);
    // The rows step by 27, so the last one ends at 58 + 22 = 80 inside a panel 85 high.
    addCells(l.elements, "black panel", {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, 58);
    addKeypad(l.elements, "keypad panel", 16);
    return l;
}

// Most panels here have no name of their own and are reached from a control inside them: one
// parent up from Image1 is the black panel, two up the display frame. Moving such a control to
// another parent breaks the panel's row as well as its own.
Layout pulmarkMain() {
    Layout l{"pulmark_main",
             pulmarkWindow,
             {321, 181},
             {{"toolbar", "ToolBar1", 0, "", {0, 0}, {321, 26}},
              {"main panel", "Panel1", 0, "", {0, 28}, {321, 153}},
              {"display frame", "Image1", 2, "main panel", {8, 8}, {194, 94}},
              {"black panel", "Image1", 1, "display frame", {4, 4}, {186, 86}},
              {"ON/OFF panel", "SpeedButton1", 1, "main panel", {8, 108}, {194, 37}},
              {"OFF", "SpeedButton2", 0, "ON/OFF panel", {32, 10}, {57, 17}},
              {"ON", "SpeedButton1", 0, "ON/OFF panel", {104, 10}, {57, 17}},
              {"keypad panel", "Button1", 1, "main panel", {208, 8}, {105, 137}},
              {"f [ms]", "SpeedButton3", 0, "keypad panel", {8, 8}, {41, 17}},
              {"%", "SpeedButton4", 0, "keypad panel", {56, 8}, {41, 17}}},
             {{"ToolButton2", "Wyjście"},
              {"ToolButton4", "Ustaw na wyjściu stan wysoki"},
              {"ToolButton5", "Ustaw na wyjściu stan niski"},
              {"ToolButton7", "Przelicz Hz na ms"},
              {"ToolButton9", "O Programie..."},
              {"ToolButton10", "Pomoc"}}};
    addCells(l.elements, "black panel", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
    addCells(l.elements, "black panel", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 32);
    addCells(l.elements, "black panel", {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, 60);
    // Starts at 40 to clear the two buttons above, which end at 8 + 17 = 25.
    addKeypad(l.elements, "keypad panel", 40);
    return l;
}

// With no toolbar listed, the button checks have nothing to go through for this window.
Layout pulmarkConverter() {
    Layout l{"pulmark_converter",
             [](WindowRig&) { return std::make_unique<pulmark::ConverterWindow>(); },
             {121, 160},
             {{"display frame", "Image6", 2, "", {8, 8}, {105, 38}},
              {"black panel", "Image6", 1, "display frame", {4, 4}, {97, 30}},
              {"keypad panel", "Button1", 1, "", {8, 48}, {105, 105}}},
             {}};
    addCells(l.elements, "black panel", {6, 7, 8, 9, 10}, 4);
    // The Hz glyphs, over the ms glyphs of cells 4 and 5.
    l.elements.push_back({"Image1", "Image1", 0, "black panel", {4 + 18 * 3, 4}, kCell});
    // Image1 and Image2 share the places of Image9 and Image10, x = 58 and 76. Both pairs can pass
    // because the test compares geometry and not which of them is showing.
    l.elements.push_back({"Image2", "Image2", 0, "black panel", {4 + 18 * 4, 4}, kCell});
    addKeypad(l.elements, "keypad panel", 8);
    return l;
}

Layout lunnickMain() {
    Layout l{"lunnick_main",
             lunnickWindow,
             {217, 149},
             {{"toolbar", "ToolBar1", 0, "", {0, 0}, {217, 26}},
              {"main panel", "Panel1", 0, "", {0, 28}, {217, 121}},
              {"display frame", "Panel2", 0, "main panel", {8, 8}, {87, 39}},
              {"black panel", "Panel3", 0, "display frame", {4, 4}, {78, 31}},
              {"run panel", "Panel4", 0, "main panel", {8, 56}, {87, 57}},
              {"ON", "SpeedButton1", 0, "run panel", {8, 8}, {72, 17}},
              {"OFF", "SpeedButton2", 0, "run panel", {8, 33}, {72, 17}},
              {"keypad panel", "Panel5", 0, "main panel", {104, 8}, {105, 105}}},
             {{"ToolButton2", "Wyjście"},
              {"ToolButton4", "Ustaw na wyjściu stan wysoki"},
              {"ToolButton5", "Ustaw na wyjściu stan niski"},
              {"ToolButton7", "sekundy"},
              {"ToolButton8", "minuty"},
              {"ToolButton10", "O Programie..."},
              {"ToolButton11", "Pomoc"}}};
    // Four cells end at 4 + 3 * 18 + 16 = 74, inside the panel's 78.
    addCells(l.elements, "black panel", {1, 2, 3, 4}, 4);
    addKeypad(l.elements, "keypad panel", 8);
    return l;
}

Layout brenloMain() {
    Layout l{"brenlo_main",
             brenloWindow,
             {148, 121},
             {{"display panel", "Panel1", 0, "", {4, 30}, {139, 87}},
              {"frequency row frame", "Panel2", 0, "display panel", {4, 4}, {131, 34}},
              {"frequency row", "Panel3", 0, "frequency row frame", {4, 4}, {123, 30}},
              {"period row frame", "Panel4", 0, "display panel", {4, 44}, {131, 38}},
              {"period row", "Panel5", 0, "period row frame", {4, 4}, {123, 30}}},
             {{"ToolButton2", "Wyjscie"},
              {"ToolButton4", "Start"},
              {"ToolButton5", "Stop"},
              {"ToolButton9", "O Progoramie..."},
              {"ToolButton10", "Pomoc"}}};
    // The wider pitch still fits: six cells end at 4 + 5 * 20 + 16 = 120 in a row 123 wide.
    addCells(l.elements, "frequency row", {8, 1, 2, 3, 4, 5}, 4, 20);
    addCells(l.elements, "period row", {12, 6, 7, 9, 10, 11}, 4, 20);
    return l;
}

// A deliverable's About window; the separator runs from x = bevelFrom to bevelTo.
Layout about(const char* name, int comPort, const InstrumentInfo& instrument, QSize client, int bevelFrom = 8,
             int bevelTo = 345) {
    // The lambda keeps a reference to instrument and runs only when a test starts, so the object
    // must outlive the table. Callers pass the kInstrument objects, not temporaries.
    return {name,
            [comPort, &instrument](WindowRig&) {
                // Fixed memory figures keep the window's content independent of the machine that
                // runs the test.
                return std::make_unique<AboutWindow>(comPort, instrument, MemoryStatus{536870912, 198642237});
            },
            client,
            {{"picture", "Image1", 0, "", {16, 16}, {32, 32}},
             {"name line", "Label1", 0, "", {64, 16}, {-1, -1}},
             {"version line", "Label2", 0, "", {64, 40}, {-1, -1}},
             {"maker's notice", "Label3", 0, "", {64, 64}, {-1, -1}},
             {"separator", "Bevel1", 0, "", {bevelFrom, 88}, {bevelTo - bevelFrom, -1}},
             {"memory caption", "Label5", 0, "", {16, 104}, {-1, -1}},
             {"memory figure", "Label7", 0, "", {256, 104}, {-1, -1}},
             {"resources caption", "Label6", 0, "", {16, 128}, {-1, -1}},
             {"free caption", "Label8", 0, "", {256, 128}, {-1, -1}},
             {"memory load figure", "Label9", 0, "", {296, 128}, {-1, -1}},
             {"OK", "Button1", 0, "", {256, 152}, {75, 25}}},
            {}};
}

// A deliverable's Help window: its text box fills the client area.
Layout help(const char* name, int comPort, const InstrumentInfo& instrument, QSize client) {
    // As in the About rows, instrument is held by reference until the window is made. The client
    // size serves twice, for the window and for its text box, so the two cannot drift apart in the
    // table.
    return {name,
            [comPort, &instrument](WindowRig&) { return std::make_unique<HelpWindow>(comPort, instrument); },
            client,
            {{"text box", "Memo1", 0, "", {0, 0}, client}},
            {}};
}

// Runs before any test does. It is safe to build no widget here, only makers, since a QWidget
// needs the application object first.
std::vector<Layout> layouts() {
    const QSize tallHelp(392, 305);
    return {vorlenMain(),
            pulmarkMain(),
            pulmarkConverter(),
            lunnickMain(),
            brenloMain(),
            about("vorlen_com1_about", 1, vorlen::kInstrument, {351, 191}, 16, 337),
            about("vorlen_com2_about", 2, vorlen::kInstrument, {351, 191}, 16, 337),
            about("pulmark_com1_about", 1, pulmark::kInstrument, {349, 190}),
            about("pulmark_com2_about", 2, pulmark::kInstrument, {349, 190}),
            about("lunnick_com1_about", 1, lunnick::kInstrument, {349, 192}),
            about("brenlo_com1_about", 1, brenlo::kInstrument, {349, 190}),
            about("brenlo_com2_about", 2, brenlo::kInstrument, {349, 190}),
            help("vorlen_com1_help", 1, vorlen::kInstrument, tallHelp),
            help("vorlen_com2_help", 2, vorlen::kInstrument, tallHelp),
            help("pulmark_com1_help", 1, pulmark::kInstrument, tallHelp),
            help("pulmark_com2_help", 2, pulmark::kInstrument, tallHelp),
            help("lunnick_com1_help", 1, lunnick::kInstrument, {388, 285}),
            help("brenlo_com1_help", 1, brenlo::kInstrument, {392, 249}),
            help("brenlo_com2_help", 2, brenlo::kInstrument, {392, 249})};
}

class WindowLayout : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        window = GetParam().make(rig);
        window->show(); // toolbars lay their buttons out when shown
    }
    // Finds the named control, then climbs `up` parents. The result is null when the name is
    // unknown or the parents run out, so callers check it before use.
    QWidget* locate(const Element& e) const {
        QWidget* w = window->findChild<QWidget*>(QString::fromStdString(e.control));
        for (int i = 0; w && i < e.up; ++i)
            w = w->parentWidget();
        return w;
    }
    // Call it only for an element whose `in` is not empty; the client area has no row of its own.
    const Element& enclosing(const Element& e) const {
        for (const Element& other : GetParam().elements)
            if (other.what == e.in)
                return other;
        // A misspelt `in` is a mistake in the table, not in the window; the exception makes the
        // test fail with the name that was not found.
        throw std::logic_error("no element " + e.in);
    }
    // Where an element belongs in the client area: its place added up over the elements around it.
    QPoint expectedPlace(const Element& e) const {
        // Recursion ends at an element whose `in` is empty. OFF in pulmark_main: {32, 10} in its
        // panel, plus {8, 108} in the main panel, plus {0, 28} in the window, gives {40, 146}. Two
        // elements that named each other would never end.
        return e.in.empty() ? e.at : e.at + expectedPlace(enclosing(e));
    }

    // Declared before window, so it is destroyed after it.
    WindowRig rig;
    std::unique_ptr<QWidget> window;
};

TEST_P(WindowLayout, ClientAreaIsFixedAtItsSize) {
    EXPECT_EQ(window->size(), GetParam().client);
    // Equal minimum and maximum sizes are what stop the user from resizing the window; the size
    // alone would not show that.
    EXPECT_EQ(window->minimumSize(), GetParam().client);
    EXPECT_EQ(window->maximumSize(), GetParam().client);
}

TEST_P(WindowLayout, ControlsSitWhereTheTablePutsThem) {
    for (const Element& e : GetParam().elements) {
        SCOPED_TRACE(e.what);
        const QWidget* w = locate(e);
        if (w == nullptr) {
            // Records the failure and goes on, so one missing control does not hide the state of
            // the rest.
            ADD_FAILURE() << "no control " << e.control;
            continue;
        }
        // mapTo adds up every real parent on the way to the window, including ones the table does
        // not list, so a panel that moved shows up in its contents too.
        EXPECT_EQ(w->mapTo(window.get(), QPoint(0, 0)), expectedPlace(e));
        // A negative width or height means the table makes no claim, as for the About labels,
        // where only the place is checked.
        if (e.size.width() >= 0) {
            EXPECT_EQ(w->width(), e.size.width());
        }
        if (e.size.height() >= 0) {
            EXPECT_EQ(w->height(), e.size.height());
        }
        if (!e.in.empty()) {
            const QWidget* around = locate(enclosing(e));
            // Place alone cannot prove nesting: a control laid straight on the window could cover
            // the same pixels. isAncestorOf also accepts deeper nesting, so the element need not
            // be the direct parent.
            EXPECT_TRUE(around && around->isAncestorOf(w)) << "not inside " << e.in;
        }
    }
    // Below any valid place, so a first button at x = 0 still passes the strict comparison.
    int left = -1;
    for (const auto& [name, hint] : GetParam().toolbar) {
        SCOPED_TRACE(name);
        const auto* b = window->findChild<QToolButton*>(QLatin1String(name));
        if (b == nullptr) {
            ADD_FAILURE() << "no toolbar button " << name;
            continue;
        }
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(hint));
        EXPECT_TRUE(b->isVisible()) << "on the bar, not in its overflow menu";
        // b->width() is one past the button's last pixel, so a button flush with the window's
        // right edge gives exactly the client width and passes.
        EXPECT_LE(b->mapTo(window.get(), QPoint(b->width(), 0)).x(), GetParam().client.width());
        EXPECT_GT(b->mapTo(window.get(), QPoint(0, 0)).x(), left) << "out of its left-to-right place";
        left = b->mapTo(window.get(), QPoint(0, 0)).x();
    }
}

// What a screen reader says of each control: what it is, in the window's language, never a numbered
// control name ("Panel4", "Image12", "RichEdit1"), which only the object names carry. A button says
// its caption, or, on the toolbar, its hint.
TEST_P(WindowLayout, AccessibleNamesSayWhatEachControlIs) {
    // Anchored at both ends, so it matches only a whole name of letters and then digits: "Panel4"
    // matches, while "Start" and "f [ms]" do not.
    const QRegularExpression controlName(QStringLiteral("^[A-Z][A-Za-z]*[0-9]+$"));
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren returns descendants only, so the window itself has to be added.
    widgets.prepend(window.get());
    for (QWidget* w : widgets) {
        SCOPED_TRACE(w->objectName().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        // Stops the test here because the next line dereferences the interface.
        ASSERT_NE(accessible, nullptr);
        const QString name = accessible->text(QAccessible::Name);
        EXPECT_FALSE(controlName.match(name).hasMatch()) << "named " << name.toStdString();
        // Checked apart from the name above: that is what the accessibility interface reports,
        // this is the property set on the widget, and the two can differ.
        EXPECT_FALSE(controlName.match(w->accessibleName()).hasMatch())
            << "named " << w->accessibleName().toStdString();
        if (const auto* button = qobject_cast<QToolButton*>(w)) {
            EXPECT_EQ(name, button->toolTip());
        } else if (const auto* push = qobject_cast<QPushButton*>(w)) {
            // The ampersand marks the shortcut letter in a Qt caption and is not spoken, so "&OK"
            // has to be announced as "OK".
            EXPECT_EQ(name, QString(push->text()).remove(QLatin1Char('&')));
        }
    }
    // The loop only rules out numbered names, and an empty name passes it. The editor has neither
    // a caption nor a hint to compare with, so its exact name is required here.
    if (GetParam().name == "vorlen_main") {
        auto* editor = window->findChild<vorlen::SequenceEdit*>(QStringLiteral("RichEdit1"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name),
                  QStringLiteral("Sekwencja"));
    }
}

INSTANTIATE_TEST_SUITE_P(AllWindows, WindowLayout, testing::ValuesIn(layouts()), RowName());

} // namespace
