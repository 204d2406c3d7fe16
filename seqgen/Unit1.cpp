/*
 * Builds the window's controls once, in the constructor, and afterwards carries clicks one way and
 * state the other. A click runs a handler from connectControls, which calls the engine or the file
 * commands or emits a signal. The engine answers through onPanelChange, and mirrorPanel then
 * rewrites the buttons from the engine's getters, so the engine's state decides what they show.
 * The display fields and the editor wrapper must exist before the engine, which is given
 * references to them. Closing the window shuts the engine down before the closed signal goes out.
 */
#include "Unit1.h"

#include "QtFileDialogs.h"
#include "Ui.h"

#include <QCloseEvent>
#include <QFile>
#include <QPalette>
#include <QToolBar>

namespace vorlen {

namespace {

const QColor kLit{255, 0, 0};

// Cell positions inside the black panel.
constexpr int kCellLeft = 4;
// Cell i starts at 4 + 18 * i, so the tenth and last of a row starts at 166 in a black panel 186
// wide.
constexpr int kCellPitch = 18;
constexpr int kRowTop[3] = {4, 31, 58};

// The nine toolbar buttons a run locks, by control number.
constexpr int kLockedButtons[] = {2, 3, 4, 6, 7, 9, 10, 12, 13};

} // namespace

// The engine keeps references to lines and clock, so both must outlive the window.
TForm1::TForm1(SerialLines& lines, const Clock& clock, TimerFactory& timers, int port, FileDialogs* dialogs,
               QWidget* parent)
    : QWidget(parent), glyphs_(kLit, false) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorlen COM%1").arg(port));
    if (QFile::exists(QStringLiteral(":/icons/vorlen/app.png")))
        setWindowIcon(QIcon(QStringLiteral(":/icons/vorlen/app.png")));
    fixWindow(this, kClientWidth, kClientHeight);

    buildToolBar();

    richEdit1_ = new QTextEdit(this);
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit1_->setAccessibleName(QStringLiteral("RichEdit1"));
    richEdit1_->setGeometry(0, 28, 305, 109);
    QFont courier(QStringLiteral("Courier New"));
    // A size in pixels, not points, keeps the text in step with the fixed pixel geometry whatever
    // the screen's resolution.
    courier.setPixelSize(13);
    richEdit1_->setFont(courier);
    richEdit1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richEdit1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    richEdit1_->setLineWrapMode(QTextEdit::WidgetWidth);
    // A sequence is one long word: breaking it anywhere keeps the layout linear in its length, where
    // looking for a word boundary first makes a long line's layout quadratic (a 1 MB line took minutes).
    richEdit1_->setWordWrapMode(QTextOption::WrapAnywhere);
    // The step being played stays highlighted while the focus is elsewhere (the editor is disabled then).
    QPalette palette = richEdit1_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    richEdit1_->setPalette(palette);

    buildDisplay();

    keypad_ = new Keypad(this, QStringLiteral("Del"), 16);
    keypad_->setObjectName(QStringLiteral("Panel2"));
    keypad_->setGeometry(200, 140, 105, 122);

    buildOnOffPanel();

    // Dialogs passed in stay the caller's; only the default ones are owned here, through
    // ownDialogs_.
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtFileDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    editor_ = std::make_unique<QtSequenceEditor>(richEdit1_);
    engine_ = std::make_unique<SequenceEngine>(lines, clock, timers, *periodField_, *lengthField_,
                                               *stepField_, *editor_);
    files_ = std::make_unique<FileCommands>(*editor_, *dialogs);
    connectControls();
    // The buttons first take the engine's initial state. FormCreate comes last, so that whatever
    // it draws or reports finds the fields, the editor and the handlers in place.
    mirrorPanel();
    engine_->FormCreate();
}

// Members go in reverse order of declaration, so files_ and engine_ are destroyed before the
// editor wrapper, the dialogs and the fields they were given. The child widgets go later, with the
// QWidget base; the plain pointers to them here own nothing.
TForm1::~TForm1() = default;

void TForm1::buildToolBar() {
    QToolBar* bar = makeToolBar(this, kClientWidth);
    struct Button {
        int number;
        const char* hint;
        const char* icon;
        bool checkable;
    };
    // A separator (ToolButton1, 5, 8, 11, 14) opens each group.
    const Button groups[][3] = {
        {{2, "Nowy", "new", false}, {3, "Otwórz", "open", false}, {4, "Zapisz", "save", false}},
        {{6, "Ustaw na wyjściu stan wysoki", "high", false},
         {7, "Ustaw na wyjściu stan niski", "low", false},
         {}},
        {{9, "Praca sekwencyjna", "single", true}, {10, "Praca w pętli", "loop", true}, {}},
        {{12, "Sekwencja zapisana", "stored", true}, {13, "Sekwencja losowa", "random", true}, {}},
        {{15, "O Programie...", "about", false}, {16, "Pomoc", "help", false}, {}},
    };
    for (const auto& group : groups) {
        // A separator takes the number just before its group's first button: the group starting at
        // 6 gets ToolButton5.
        bar->addSeparator()->setObjectName(QStringLiteral("ToolButton%1").arg(group[0].number - 1));
        for (const Button& b : group) {
            // Groups of two are filled up with an empty entry, whose number is 0.
            if (b.number == 0)
                continue;
            // The array is indexed by control number, so its 17 slots just reach button 16. The
            // hints hold Polish letters and are therefore read as UTF-8.
            toolButtons_[b.number] =
                addToolButton(bar, QStringLiteral("ToolButton%1").arg(b.number), QString::fromUtf8(b.hint),
                              toolIcon(QStringLiteral("vorlen/%1").arg(QLatin1String(b.icon))), b.checkable);
        }
    }
    // A QButtonGroup is exclusive by default: checking one button releases the other, and clicking
    // the one already down leaves it down.
    runModes_.addButton(toolButtons_[9]);
    runModes_.addButton(toolButtons_[10]);
    sources_.addButton(toolButtons_[12]);
    sources_.addButton(toolButtons_[13]);
}

void TForm1::buildDisplay() {
    QFrame* frame = makeLoweredPanel(this, 0, 140, 194, 93);
    frame->setObjectName(QStringLiteral("Panel1"));
    QWidget* black = makeBlackPanel(frame, 4, 4, 186, 85);
    black->setObjectName(QStringLiteral("Panel3"));

    const QPixmap fixedBlank = QPixmap::fromImage(drawGlyph(dots::blank, kLit, kFixedUnlit));
    const DotRows letters[3] = {dots::t, dots::l, dots::s};
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 10; ++i) {
            const int number = row * 10 + i + 1;
            // Every cell starts as a blank digit. The letter and the equals sign then replace the
            // first two of a row, and the l and s rows also fix their third cell, which leaves
            // them 7 digits against 8 for t.
            QPixmap picture = glyphs_.blank();
            if (i == 0)
                picture = QPixmap::fromImage(drawGlyph(letters[row], kLit, kFixedUnlit));
            else if (i == 1)
                picture = QPixmap::fromImage(drawGlyph(dots::equals, kLit, kFixedUnlit));
            else if (i == 2 && row > 0)
                picture = fixedBlank;
            cells_.push_back(new DigitCell(black, QStringLiteral("Image%1").arg(number),
                                           kCellLeft + kCellPitch * i, kRowTop[row], picture));
        }
    }
    // Takes the 1-based, inclusive numbers of the Image names: cellRange(3, 10) copies indexes 2
    // to 9, which makes 8 cells. It relies on the loop above having pushed the cells in number
    // order.
    const auto cellRange = [this](int first, int last) {
        return std::vector<DigitCell*>(cells_.begin() + (first - 1), cells_.begin() + last);
    };
    periodField_ = std::make_unique<DigitField>(glyphs_, cellRange(3, 10));
    lengthField_ = std::make_unique<DigitField>(glyphs_, cellRange(14, 20));
    stepField_ = std::make_unique<DigitField>(glyphs_, cellRange(24, 30));
}

void TForm1::buildOnOffPanel() {
    QFrame* panel = makeLoweredPanel(this, 0, 236, 194, 26);
    panel->setObjectName(QStringLiteral("Panel4"));
    speedButton2_ = makeSpeedButton(panel, QStringLiteral("SpeedButton2"), QStringLiteral("OFF"), 24, 4, 58);
    speedButton1_ = makeSpeedButton(panel, QStringLiteral("SpeedButton1"), QStringLiteral("ON"), 112, 4, 58);
    onOff_.addButton(speedButton1_);
    onOff_.addButton(speedButton2_);
}

void TForm1::connectControls() {
    // The handlers capture the plain pointers, which stay good because engine_ and files_ are set
    // once, in the constructor, and not replaced.
    SequenceEngine* engine = engine_.get();
    FileCommands* files = files_.get();
    editor_->onChange = [engine] { engine->RichEdit1Change(); };
    engine_->onPanelChange = [this] { mirrorPanel(); };
    files_->onCaption = [this](const QString& caption) { setWindowTitle(caption); };

    const auto onClick = [this](int number, auto handler) {
        connect(toolButtons_[number], &QToolButton::clicked, this, handler);
    };
    onClick(2, [files] { files->ToolButton2Click(); });
    onClick(3, [files] { files->ToolButton3Click(); });
    onClick(4, [files] { files->ToolButton4Click(); });
    onClick(6, [engine] { engine->ToolButton6Click(); });
    onClick(7, [engine] { engine->ToolButton7Click(); });
    onClick(9, [engine] { engine->ToolButton9Click(); });
    onClick(10, [engine] { engine->ToolButton10Click(); });
    onClick(12, [engine] { engine->ToolButton12Click(); });
    onClick(13, [engine] { engine->ToolButton13Click(); });
    onClick(15, [this] { emit aboutRequested(); });
    onClick(16, [this] { emit helpRequested(); });

    connect(keypad_, &Keypad::digitPressed, this, [engine](char digit) { engine->appendDigit(digit); });
    connect(keypad_, &Keypad::eleventhPressed, this, [engine] { engine->clearEntry(); });
    connect(speedButton1_, &QPushButton::clicked, this, [engine] { engine->SpeedButton1Click(); });
    connect(speedButton2_, &QPushButton::clicked, this, [engine] { engine->SpeedButton2Click(); });
}

void TForm1::mirrorPanel() {
    // Both buttons of a pair must be set. Qt ignores unchecking the checked button of an exclusive
    // group, so going from ON to OFF takes effect only when OFF is checked on the next line.
    // setChecked emits toggled but not clicked, so mirroring does not call back into the engine.
    speedButton1_->setChecked(engine_->onDown());
    speedButton2_->setChecked(!engine_->onDown());
    toolButtons_[9]->setChecked(engine_->singleRunDown());
    toolButtons_[10]->setChecked(!engine_->singleRunDown());
    toolButtons_[12]->setChecked(engine_->storedSequenceDown());
    toolButtons_[13]->setChecked(!engine_->storedSequenceDown());
    keypad_->setKeysEnabled(engine_->controlsEnabled());
    // ON, OFF and buttons 15 and 16 are not in the list, so a lock leaves them as they are and a
    // run can still be stopped.
    for (int number : kLockedButtons)
        toolButtons_[number]->setEnabled(engine_->controlsEnabled());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The engine closes while the fields and the editor it uses still exist, and before closed is
    // emitted, since that signal ends the program.
    engine_->FormClose();
    event->accept();
    emit closed();
}

} // namespace vorlen
