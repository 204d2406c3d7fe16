/*
 * Builds the window at fixed pixel positions and ties it to the model. Clicks go out to the engine
 * or the file buttons; nothing here decides the new state. State comes back through stateChanged
 * and loadingChanged, which both lead to mirrorState(), where the checked and enabled states are
 * set afresh from the engine and the file commands. The constructor's order matters: controls
 * first, then connections, then one mirroring, and the engine's start-up last.
 */
#include "MainWindow.h"

#include "Instrument.h"
#include "PanelWidgets.h"
#include "QtFileDialogs.h"

#include <QPalette>
#include <QToolBar>

namespace vorlen {

namespace {

const QColor kLit{255, 0, 0};

// Cell positions inside the black panel.
constexpr int kCellLeft = 4;
constexpr int kRowTop[3] = {4, 31, 58};

} // namespace

MainWindow::MainWindow(int comPort, SequenceModel& model, FileDialogs* dialogs, QWidget* parent)
    : InstrumentWindow(parent), glyphs_(kLit, false), engine_(model.engine), files_(model.files) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(buildName(kInstrument, comPort));
    setWindowIcon(QIcon(QString::fromUtf8(kInstrument.windowIcon)));
    fixWindow(this, kClientWidth, kClientHeight);

    buildToolBar();

    textEdit_ = new SequenceEdit(model.document, this);
    textEdit_->setObjectName(QStringLiteral("RichEdit1"));
    textEdit_->setAccessibleName(QStringLiteral("Sekwencja"));
    textEdit_->setGeometry(0, 28, 305, 109);
    QFont courier(QStringLiteral("Courier New"));
    // Given in pixels like the geometry around it; a point size would follow the screen's
    // resolution and change how much text fits the fixed box.
    courier.setPixelSize(13);
    textEdit_->setFont(courier);
    // A bar that is always there keeps the width left for text the same however many lines there
    // are.
    textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The step being played stays highlighted while the focus is elsewhere (the editor is disabled then).
    QPalette palette = textEdit_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    textEdit_->setPalette(palette);

    buildDisplay();
    // The fields exist only after buildDisplay(), so the model's rows can be attached no earlier.
    viewField(*periodField_, model.periodField, this);
    viewField(*lengthField_, model.lengthField, this);
    viewField(*stepField_, model.stepField, this);

    keypad_ = new Keypad(this, QStringLiteral("Del"), 16);
    keypad_->setObjectName(QStringLiteral("Panel2"));
    keypad_->setGeometry(200, 140, 105, 122);

    buildOnOffPanel();

    // FileButtons keeps a reference to the dialogs, so a set made here is held in a member rather
    // than in a local.
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtFileDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    // Must exist before connectControls(), which copies this pointer into its click handlers.
    fileButtons_ = new FileButtons(files_, *dialogs, this);
    connectControls();
    // The signals report changes only, so the first state has to be fetched by hand.
    mirrorState();
    setStartFocus(textEdit_);
    // Last, so that whatever the engine signals while starting already reaches the connected
    // controls.
    engine_.startUp();
}

MainWindow::~MainWindow() = default;

// Fills the button members through the addresses in the table; the groups below and
// connectControls() use them, so this runs before both. The trailing true marks the four buttons
// that stay down as a choice.
void MainWindow::buildToolBar() {
    // The buttons keep their control names as object names; a separator opens each group.
    fillToolBar(makeToolBar(this, kClientWidth),
                {{"ToolButton1"},
                 {"ToolButton2", "Nowy", "vorlen/new", &newButton_},
                 {"ToolButton3", "Otwórz", "vorlen/open", &openButton_},
                 {"ToolButton4", "Zapisz", "vorlen/save", &saveButton_},
                 {"ToolButton5"},
                 {"ToolButton6", "Ustaw na wyjściu stan wysoki", "vorlen/high", &highButton_},
                 {"ToolButton7", "Ustaw na wyjściu stan niski", "vorlen/low", &lowButton_},
                 {"ToolButton8"},
                 {"ToolButton9", "Praca sekwencyjna", "vorlen/single", &singleRunButton_, true},
                 {"ToolButton10", "Praca w pętli", "vorlen/loop", &loopRunButton_, true},
                 {"ToolButton11"},
                 {"ToolButton12", "Sekwencja zapisana", "vorlen/stored", &storedSequenceButton_, true},
                 {"ToolButton13", "Sekwencja losowa", "vorlen/random", &randomBitsButton_, true},
                 {"ToolButton14"},
                 {"ToolButton15", "O Programie...", "vorlen/about", &aboutButton_},
                 {"ToolButton16", "Pomoc", "vorlen/help", &helpButton_}});
    // A button group is exclusive unless told otherwise, so pressing one button of a pair releases
    // the other.
    runModes_.addButton(singleRunButton_);
    runModes_.addButton(loopRunButton_);
    sources_.addButton(storedSequenceButton_);
    sources_.addButton(randomBitsButton_);
}

void MainWindow::buildDisplay() {
    QFrame* frame = makeLoweredPanel(this, 0, 140, 194, 93);
    frame->setObjectName(QStringLiteral("Panel1"));
    QWidget* black = makeBlackPanel(frame, 4, 4, 186, 85);
    black->setObjectName(QStringLiteral("Panel3"));

    // Rows t=, l= and s=: the letter, "=", then the field; the two shorter fields keep a fixed blank.
    const DotRows letters[3] = {dots::t, dots::l, dots::s};
    std::vector<DigitCell*> rows[3];
    for (int row = 0; row < 3; ++row) {
        // Cells are numbered from row * 10 + 1: the rows hold 1 to 10, 11 to 20 and 21 to 30.
        // Index 3 of the second row is therefore cell 14.
        rows[row] = makeDigitRow(black, {kCellLeft, kRowTop[row]}, row * 10 + 1, 10, glyphs_.blank());
        rows[row][0]->show(fixedGlyph(letters[row], kLit));
        rows[row][1]->show(fixedGlyph(dots::equals, kLit));
        if (row > 0)
            rows[row][2]->show(fixedGlyph(dots::blank, kLit));
    }
    // Takes the cells from firstCell to the row's end: 8 for the period, 7 for the length and the
    // step. The letter, "=" and blank before them stay outside the field, so its updates leave
    // them alone.
    const auto field = [this](const std::vector<DigitCell*>& row, std::ptrdiff_t firstCell) {
        return std::make_unique<DigitField>(glyphs_,
                                            std::vector<DigitCell*>(row.begin() + firstCell, row.end()));
    };
    periodField_ = field(rows[0], 2); // Image3 .. Image10
    lengthField_ = field(rows[1], 3); // Image14 .. Image20
    stepField_ = field(rows[2], 3);   // Image24 .. Image30
}

void MainWindow::buildOnOffPanel() {
    QFrame* panel = makeLoweredPanel(this, 0, 236, 194, 26);
    panel->setObjectName(QStringLiteral("Panel4"));
    offButton_ = makeSpeedButton(panel, QStringLiteral("SpeedButton2"), QStringLiteral("OFF"), 24, 4, 58);
    onButton_ = makeSpeedButton(panel, QStringLiteral("SpeedButton1"), QStringLiteral("ON"), 112, 4, 58);
    onOff_.addButton(onButton_);
    onOff_.addButton(offButton_);
}

// The handlers capture plain pointers to the engine and the file buttons. Each connection has the
// window as its context, so none fires after the window is gone, and the model outlives it.
void MainWindow::connectControls() {
    SequenceEngine* engine = &engine_;
    FileButtons* files = fileButtons_;
    connect(engine, &SequenceEngine::stateChanged, this, &MainWindow::mirrorState);
    connect(&files_, &FileCommands::captionChanged, this, &QWidget::setWindowTitle);
    connect(&files_, &FileCommands::loadingChanged, this, &MainWindow::mirrorState);

    const auto onClick = [this](QAbstractButton* button, auto handler) {
        // Connected to clicked, not toggled: setChecked() in mirrorState() emits only toggled, so
        // mirroring the state never calls back into the engine.
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(newButton_, [files] { files->newFile(); });
    onClick(openButton_, [files] { files->openFile(); });
    onClick(saveButton_, [files] { files->saveFile(); });
    onClick(highButton_, [engine] { engine->setSignalHigh(); });
    onClick(lowButton_, [engine] { engine->setSignalLow(); });
    onClick(singleRunButton_, [engine] { engine->selectSingleRun(); });
    onClick(loopRunButton_, [engine] { engine->selectLoopRun(); });
    onClick(storedSequenceButton_, [engine] { engine->selectStoredSequence(); });
    onClick(randomBitsButton_, [engine] { engine->selectRandomBits(); });
    onClick(aboutButton_, [this] { emit aboutRequested(); });
    onClick(helpButton_, [this] { emit helpRequested(); });
    onClick(onButton_, [engine] { engine->turnOn(); });
    onClick(offButton_, [engine] { engine->turnOff(); });

    connect(keypad_, &Keypad::digitPressed, this, [engine](char digit) { engine->appendDigit(digit); });
    // The eleventh key is the one the constructor labels "Del".
    connect(keypad_, &Keypad::eleventhPressed, this, [engine] { engine->clearEntry(); });
    // The editor keeps its own keys while it has the focus.
    keypad_->takeKeysOf(this, {Qt::Key_Backspace, Qt::Key_Delete});
}

// Safe to call at any time after the controls are built, since it reads the whole state and keeps
// none of its own.
void MainWindow::mirrorState() {
    // In an exclusive group the button that is down ignores setChecked(false); it is released when
    // its partner is checked. Setting both buttons of a pair thus works in either direction.
    onButton_->setChecked(engine_.onDown());
    offButton_->setChecked(!engine_.onDown());
    singleRunButton_->setChecked(engine_.singleRunDown());
    loopRunButton_->setChecked(!engine_.singleRunDown());
    storedSequenceButton_->setChecked(engine_.storedSequenceDown());
    randomBitsButton_->setChecked(!engine_.storedSequenceDown());
    const bool enabled = engine_.controlsEnabled();
    keypad_->setKeysEnabled(enabled);
    // A run locks these; About, Help and OFF stay usable.
    for (QToolButton* button : {highButton_, lowButton_, singleRunButton_, loopRunButton_,
                                storedSequenceButton_, randomBitsButton_})
        button->setEnabled(enabled);
    // A run locks the editor and the file buttons too. A load in progress is about to replace the
    // editor's text: nothing may play or change it before. A run and a load never overlap (Open is
    // locked during a run, ON during a load).
    const bool loading = files_.loading();
    // With a load in progress and no run, `enabled` is true and `loading` is true: the file
    // buttons, ON and the editor are off, while the keypad, the output level and the mode buttons
    // stay usable.
    for (QToolButton* button : {newButton_, openButton_, saveButton_})
        button->setEnabled(enabled && !loading);
    // Leaves `enabled` out on purpose: a run does not grey the ON button, only a load does.
    onButton_->setEnabled(!loading);
    textEdit_->setEnabled(enabled && !loading);
}

// The engine has been told to shut down by the time the answer goes back, and the answer is true
// whatever state it was in.
bool MainWindow::shutDownForClose() {
    engine_.shutDown();
    return true;
}

} // namespace vorlen
