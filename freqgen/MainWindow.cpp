/*
 * Builds the square-wave generator's window and ties it to the engine in both directions. Clicks
 * and keys go to the engine as plain calls; its stateChanged signal brings mirrorState() back to
 * set the buttons from the engine's state. The digits take another route, through three display
 * fields that view the model's own. The constructor's order matters: the build functions make the
 * widgets that connectControls() and mirrorState() use, and the engine starts up last, when the
 * connections are in place to show what it changes.
 */
#include "MainWindow.h"

#include "Instrument.h"
#include "PanelWidgets.h"

#include <QButtonGroup>
#include <QFrame>
#include <QToolBar>

namespace pulmark {

namespace {

const QColor kCyan{0, 255, 255};
constexpr int kClientWidth = 321;
constexpr int kClientHeight = 181;

} // namespace

MainWindow::MainWindow(int comPort, WaveModel& model, QWidget* parent)
    : InstrumentWindow(parent), glyphs_(kCyan, true), engine_(model.engine) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(buildName(kInstrument, comPort));
    setWindowIcon(QIcon(QString::fromUtf8(kInstrument.windowIcon)));

    buildToolBar();
    auto* mainPanel = new QWidget(this);
    mainPanel->setObjectName(QStringLiteral("Panel1"));
    // The panel starts below the toolbar and fills the rest of the client area: 28 + 153 = 181,
    // which is kClientHeight.
    mainPanel->setGeometry(0, 28, kClientWidth, 153);
    buildDisplay(mainPanel, model);
    // The keypad comes before OFF and ON in the focus order: when a run disables the key that has
    // the focus, the focus passes on to OFF, not round to the toolbar's exit button.
    buildKeypad(mainPanel);
    buildRunPanel(mainPanel);

    connectControls();
    mirrorState();
    fixWindow(this, kClientWidth, kClientHeight);
    setStartFocus(keypad_->button(1));
    engine_.startUp();
}

void MainWindow::buildToolBar() {
    fillToolBar(makeToolBar(this, kClientWidth),
                {{"ToolButton2", "Wyjście", "pulmark/exit", &exitButton_},
                 {},
                 {"ToolButton4", "Ustaw na wyjściu stan wysoki", "pulmark/high", &highButton_},
                 {"ToolButton5", "Ustaw na wyjściu stan niski", "pulmark/low", &lowButton_},
                 {},
                 {"ToolButton7", "Przelicz Hz na ms", "pulmark/converter", &converterButton_},
                 {},
                 {"ToolButton9", "O Programie...", "pulmark/about", &aboutButton_},
                 {"ToolButton10", "Pomoc", "pulmark/help", &helpButton_}});
}

void MainWindow::buildDisplay(QWidget* mainPanel, const WaveModel& model) {
    QFrame* frame = makeLoweredPanel(mainPanel, 8, 8, 194, 94);
    QWidget* black = makeBlackPanel(frame, 4, 4, 186, 86);
    // Three rows of ten cells, numbered through from 1: the last row starts at 2 * 10 + 1 = 21 and
    // fills images_[20] to images_[29].
    for (int row = 0; row < 3; ++row) {
        const auto cells = makeDigitRow(black, {4, 4 + 28 * row}, row * 10 + 1, 10, glyphs_.blank());
        std::copy(cells.begin(), cells.end(), images_.begin() + row * 10);
    }
    // Both ends are included, so cells(6, 8) gives three cells. It needs the rows above to be
    // filled in first.
    const auto cells = [this](int first, int last) {
        std::vector<DigitCell*> out;
        for (int n = first; n <= last; ++n)
            out.push_back(image(n));
        return out;
    };
    // Each field gets only the cells its number needs: three hold a period up to 500, two a duty
    // cycle up to 99. The units stand in cells outside the fields, so writing a number cannot
    // overwrite them.
    periodField_ = std::make_unique<DigitField>(glyphs_, cells(6, 8));
    frequencyField_ = std::make_unique<DigitField>(glyphs_, cells(11, 18));
    dutyField_ = std::make_unique<DigitField>(glyphs_, cells(27, 28));
    viewField(*periodField_, model.periodField, this);
    viewField(*frequencyField_, model.frequencyField, this);
    viewField(*dutyField_, model.dutyField, this);
    // The units; start-up writes nothing.
    image(9)->show(fixedGlyph(dots::m, kCyan));
    image(10)->show(fixedGlyph(dots::s, kCyan));
    image(19)->show(fixedGlyph(dots::H, kCyan));
    image(20)->show(fixedGlyph(dots::z, kCyan));
    image(29)->show(fixedGlyph(dots::percent, kCyan));
}

void MainWindow::buildRunPanel(QWidget* mainPanel) {
    QFrame* panel = makeLoweredPanel(mainPanel, 8, 108, 194, 37);
    offButton_ = makeSpeedButton(panel, QStringLiteral("SpeedButton2"), QStringLiteral("OFF"), 32, 10, 57);
    onButton_ = makeSpeedButton(panel, QStringLiteral("SpeedButton1"), QStringLiteral("ON"), 104, 10, 57);
    // A button group is exclusive by default: checking one button releases the other.
    // mirrorState() relies on this and only checks the button that applies, never unchecking its
    // partner.
    auto* group = new QButtonGroup(panel);
    group->addButton(offButton_);
    group->addButton(onButton_);
}

void MainWindow::buildKeypad(QWidget* mainPanel) {
    keypad_ = new Keypad(mainPanel, QStringLiteral("Del"), 40);
    keypad_->setGeometry(208, 8, 105, 137);
    periodEntryButton_ =
        makeSpeedButton(keypad_, QStringLiteral("SpeedButton3"), QStringLiteral("f [ms]"), 8, 8, 41);
    dutyEntryButton_ =
        makeSpeedButton(keypad_, QStringLiteral("SpeedButton4"), QStringLiteral("%"), 56, 8, 41);
    // A group of its own, so that choosing an entry mode leaves OFF and ON as they are.
    auto* group = new QButtonGroup(keypad_);
    group->addButton(periodEntryButton_);
    group->addButton(dutyEntryButton_);
    auto* line = new QFrame(keypad_);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 32, 89, 2);
}

void MainWindow::connectControls() {
    WaveEngine& e = engine_;
    connect(&e, &WaveEngine::stateChanged, this, &MainWindow::mirrorState);
    // The close that was held back while the wave ran is finished once its last cycle has played.
    connect(&e, &WaveEngine::closeReady, this, &QWidget::close);
    // Exit asks for an ordinary close instead of quitting outright, so it takes the same way out
    // as the title bar's close button.
    connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
    connect(highButton_, &QToolButton::clicked, this, [&e] { e.setSignalHigh(); });
    connect(lowButton_, &QToolButton::clicked, this, [&e] { e.setSignalLow(); });
    connect(converterButton_, &QToolButton::clicked, this, &MainWindow::converterRequested);
    connect(aboutButton_, &QToolButton::clicked, this, &MainWindow::aboutRequested);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::helpRequested);
    connect(onButton_, &QPushButton::clicked, this, [&e] { e.turnOn(); });
    connect(offButton_, &QPushButton::clicked, this, [&e] { e.turnOff(); });
    connect(periodEntryButton_, &QPushButton::clicked, this, [&e] { e.selectPeriodEntry(); });
    connect(dutyEntryButton_, &QPushButton::clicked, this, [&e] { e.selectDutyEntry(); });
    connect(keypad_, &Keypad::digitPressed, this, [&e](char digit) { e.appendDigit(digit); });
    connect(keypad_, &Keypad::eleventhPressed, this, [&e] { e.clearEntry(); });
    keypad_->takeKeysOf(this, {Qt::Key_Backspace, Qt::Key_Delete});
}

// setChecked() does not emit clicked(), the signal the engine calls hang on, so setting the
// buttons here cannot call back into the engine.
void MainWindow::mirrorState() {
    const WaveEngine& e = engine_;
    (e.offDown() ? offButton_ : onButton_)->setChecked(true);
    (e.mode() == EntryMode::Period ? periodEntryButton_ : dutyEntryButton_)->setChecked(true);
    // OFF and ON are left out of the lock, since OFF has to stay usable to end a run.
    const bool enabled = e.controlsEnabled();
    keypad_->setKeysEnabled(enabled);
    periodEntryButton_->setEnabled(enabled);
    dutyEntryButton_->setEnabled(enabled);
    highButton_->setEnabled(enabled);
    lowButton_->setEnabled(enabled);
}

// The engine decides whether the window may go. When closeReady later calls close() again, the
// question comes back here, so one exit can ask it more than once.
bool MainWindow::shutDownForClose() {
    return engine_.requestClose();
}

} // namespace pulmark
