/*
 * Builds the generator's window and ties it to the engine, keeping no run state of its own. A
 * click goes to the engine, the engine changes its state and emits stateChanged, and mirrorState
 * then copies the run state and unit back to the buttons. Digits take another path: the engine
 * writes them to the model's display, which the window's digit field shows. The widgets must exist
 * before they are connected, and the engine is started last.
 */
#include "MainWindow.h"

#include "Instrument.h"
#include "Keypad.h"
#include "PanelWidgets.h"

#include <QButtonGroup>
#include <QIcon>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace lunnick {

namespace {

const QColor kLit{0, 255, 0};

} // namespace

// The order of the calls matters. The toolbar and panels create the widgets that viewField,
// connectControls and mirrorState use through member pointers, which are null until then. startUp
// comes last, so the port opens and the first "0" is written once the display is tied to the
// model.
MainWindow::MainWindow(int comPort, PeriodModel& model, QWidget* parent)
    : InstrumentWindow(parent), glyphs_(kLit, false), engine_(model.engine) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(buildName(kInstrument, comPort));
    setWindowIcon(QIcon(QString::fromUtf8(kInstrument.windowIcon)));
    buildToolBar();
    buildPanels();
    viewField(*display_, model.display, this);
    connectControls();
    fixWindow(this, kClientWidth, kClientHeight);
    // startUp emits no stateChanged, so the first button states have to be set here; otherwise
    // neither a unit nor OFF would be shown as down.
    mirrorState();
    setStartFocus(keypad_->button(1));
    engine_.startUp();
}

void MainWindow::buildToolBar() {
    // fillToolBar gets the addresses of the member pointers and fills them in, so the buttons can
    // be used from the button group below onward.
    fillToolBar(makeToolBar(this, kClientWidth),
                {{"ToolButton2", "Wyjście", "lunnick/exit", &exitButton_},
                 {},
                 {"ToolButton4", "Ustaw na wyjściu stan wysoki", "lunnick/high", &highButton_},
                 {"ToolButton5", "Ustaw na wyjściu stan niski", "lunnick/low", &lowButton_},
                 {},
                 {"ToolButton7", "sekundy", "lunnick/seconds", &secondsButton_, true},
                 {"ToolButton8", "minuty", "lunnick/minutes", &minutesButton_, true},
                 {},
                 {"ToolButton10", "O Programie...", "lunnick/about", &aboutButton_},
                 {"ToolButton11", "Pomoc", "lunnick/help", &helpButton_}});

    // Exactly one unit is down; clicking the one already down leaves it down.
    auto* units = new QButtonGroup(this);
    units->addButton(secondsButton_);
    units->addButton(minutesButton_);
}

void MainWindow::buildPanels() {
    // The panel takes up the rest of the client height: it starts at 28, and 28 + 121 = 149, which
    // is kClientHeight.
    QFrame* main = makeLoweredPanel(this, 0, 28, kClientWidth, 121);
    main->setObjectName(QStringLiteral("Panel1"));

    QFrame* frame = makeLoweredPanel(main, 8, 8, 87, 39);
    frame->setObjectName(QStringLiteral("Panel2"));
    QWidget* black = makeBlackPanel(frame, 4, 4, 78, 31);
    black->setObjectName(QStringLiteral("Panel3"));
    display_ = std::make_unique<DigitField>(glyphs_, makeDigitRow(black, {4, 4}, 1, 4, glyphs_.blank()));

    // The keypad comes before ON and OFF in the focus order: when a run disables the key that has
    // the focus, the focus passes on to ON and OFF, not round to the toolbar's exit button.
    keypad_ = new Keypad(main, QStringLiteral("Del"), 8);
    keypad_->setObjectName(QStringLiteral("Panel5"));
    // The keypad keeps a margin of 8 on the right and at the bottom: 104 + 105 + 8 = 217, the
    // client width, and 8 + 105 + 8 = 121, the panel's height.
    keypad_->setGeometry(104, 8, 105, 105);

    // Ends level with the keypad: 56 + 57 = 113 = 8 + 105.
    QFrame* run = makeLoweredPanel(main, 8, 56, 87, 57);
    run->setObjectName(QStringLiteral("Panel4"));
    onButton_ = makeSpeedButton(run, QStringLiteral("SpeedButton1"), QStringLiteral("ON"), 8, 8, 72);
    offButton_ = makeSpeedButton(run, QStringLiteral("SpeedButton2"), QStringLiteral("OFF"), 8, 33, 72);
    // A button group is exclusive by default, so checking ON in mirrorState releases OFF, and the
    // other way round.
    auto* runGroup = new QButtonGroup(this);
    runGroup->addButton(onButton_);
    runGroup->addButton(offButton_);
}

void MainWindow::connectControls() {
    // The lambdas capture e by reference, which binds them to the engine itself and not to this
    // local name, so they stay valid after the method returns. The model, and with it the engine,
    // must outlive the window.
    PeriodEngine& e = engine_;
    connect(&e, &PeriodEngine::stateChanged, this, &MainWindow::mirrorState);
    connect(keypad_, &Keypad::digitPressed, this, [&e](char digit) { e.appendDigit(digit); });
    connect(keypad_, &Keypad::eleventhPressed, this, [&e] { e.clearEntry(); });
    keypad_->takeKeysOf(this, {Qt::Key_Backspace, Qt::Key_Delete});
    connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
    connect(highButton_, &QToolButton::clicked, this, [&e] { e.setSignalHigh(); });
    connect(lowButton_, &QToolButton::clicked, this, [&e] { e.setSignalLow(); });
    connect(secondsButton_, &QToolButton::clicked, this, [&e] { e.selectSeconds(); });
    connect(minutesButton_, &QToolButton::clicked, this, [&e] { e.selectMinutes(); });
    connect(onButton_, &QPushButton::clicked, this, [&e] { e.turnOn(); });
    connect(offButton_, &QPushButton::clicked, this, [&e] { e.turnOff(); });
    connect(aboutButton_, &QToolButton::clicked, this, &MainWindow::aboutRequested);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::helpRequested);
}

// Runs at start and after each stateChanged. setChecked does not emit clicked, the signal the
// engine calls hang on, so mirroring cannot call the engine again. Exit, ON, OFF, About and Help
// are left enabled during a run.
void MainWindow::mirrorState() {
    const bool idle = engine_.controlsEnabled();
    keypad_->setKeysEnabled(idle);
    for (QToolButton* b : {highButton_, lowButton_, secondsButton_, minutesButton_})
        b->setEnabled(idle);
    (engine_.unit() == Unit::Seconds ? secondsButton_ : minutesButton_)->setChecked(true);
    (engine_.running() ? onButton_ : offButton_)->setChecked(true);
}

// Closing in the middle of a run needs no turnOff first: shutDown stops the player and the
// indicator itself before it sets both lines low and closes the port.
bool MainWindow::shutDownForClose() {
    engine_.shutDown();
    return true;
}

} // namespace lunnick
