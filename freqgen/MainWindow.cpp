#include "MainWindow.h"

#include "Ui.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QToolBar>

namespace pulmark {

namespace {

const QColor kCyan{0, 255, 255};
constexpr int kClientWidth = 321;
constexpr int kClientHeight = 181;

QPixmap unitGlyph(const DotRows& rows) {
    return QPixmap::fromImage(drawGlyph(rows, kCyan, kFixedUnlit));
}

} // namespace

TForm1::TForm1(int port, SerialLines& lines, Clock& clock, TimerFactory& timers, Waiter& waiter,
               EventPump& events, QWidget* parent)
    : QWidget(parent), strip_(kCyan, true) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pulmark COM%1").arg(port));
    setWindowIcon(QIcon(QStringLiteral(":/icons/pulmark/app.png")));

    buildToolBar();
    auto* mainPanel = new QWidget(this);
    mainPanel->setObjectName(QStringLiteral("Panel1"));
    mainPanel->setGeometry(0, 28, kClientWidth, 153);
    buildDisplay(mainPanel);
    buildRunPanel(mainPanel);
    buildKeypad(mainPanel);

    engine_ = std::make_unique<WaveEngine>(lines, clock, timers, waiter, events, *periodField_,
                                           *frequencyField_, *dutyField_);
    connectEngine();
    mirrorControls();
    fixWindow(this, kClientWidth, kClientHeight);
    engine_->formCreate();
}

void TForm1::buildToolBar() {
    QToolBar* bar = makeToolBar(this, kClientWidth);
    toolButton2_ = addToolButton(bar, QStringLiteral("ToolButton2"), QStringLiteral("Wyjście"),
                                 toolIcon(QStringLiteral("pulmark/exit")));
    bar->addSeparator();
    toolButton4_ =
        addToolButton(bar, QStringLiteral("ToolButton4"), QStringLiteral("Ustaw na wyjściu stan wysoki"),
                      toolIcon(QStringLiteral("pulmark/high")));
    toolButton5_ =
        addToolButton(bar, QStringLiteral("ToolButton5"), QStringLiteral("Ustaw na wyjściu stan niski"),
                      toolIcon(QStringLiteral("pulmark/low")));
    bar->addSeparator();
    toolButton7_ = addToolButton(bar, QStringLiteral("ToolButton7"), QStringLiteral("Przelicz Hz na ms"),
                                 toolIcon(QStringLiteral("pulmark/converter")));
    bar->addSeparator();
    toolButton9_ = addToolButton(bar, QStringLiteral("ToolButton9"), QStringLiteral("O Programie..."),
                                 toolIcon(QStringLiteral("pulmark/about")));
    toolButton10_ = addToolButton(bar, QStringLiteral("ToolButton10"), QStringLiteral("Pomoc"),
                                  toolIcon(QStringLiteral("pulmark/help")));
}

void TForm1::buildDisplay(QWidget* mainPanel) {
    QFrame* frame = makeLoweredPanel(mainPanel, 8, 8, 194, 94);
    QWidget* black = makeBlackPanel(frame, 4, 4, 186, 86);
    // Start-up pictures: period 0, frequency 0, duty 50 and the unit letters; start-up writes nothing.
    std::array<QPixmap, 31> initial;
    initial.fill(strip_.blank());
    initial[8] = strip_.forChar(u'0');
    initial[18] = strip_.forChar(u'0');
    initial[27] = strip_.forChar(u'5');
    initial[28] = strip_.forChar(u'0');
    initial[9] = unitGlyph(dots::m);
    initial[10] = unitGlyph(dots::s);
    initial[19] = unitGlyph(dots::H);
    initial[20] = unitGlyph(dots::z);
    initial[29] = unitGlyph(dots::percent);
    for (int n = 1; n <= 30; ++n) {
        const int row = (n - 1) / 10;
        const int column = (n - 1) % 10;
        images_[static_cast<std::size_t>(n - 1)] =
            new DigitCell(black, QStringLiteral("Image%1").arg(n), 4 + 18 * column, 4 + 28 * row,
                          initial[static_cast<std::size_t>(n)]);
    }
    const auto cells = [this](int first, int last) {
        std::vector<DigitCell*> out;
        for (int n = first; n <= last; ++n)
            out.push_back(image(n));
        return out;
    };
    periodField_ = std::make_unique<DigitField>(strip_, cells(6, 8));
    frequencyField_ = std::make_unique<DigitField>(strip_, cells(11, 18));
    dutyField_ = std::make_unique<DigitField>(strip_, cells(27, 28));
}

void TForm1::buildRunPanel(QWidget* mainPanel) {
    QFrame* panel = makeLoweredPanel(mainPanel, 8, 108, 194, 37);
    speedButton2_ = makeSpeedButton(panel, QStringLiteral("SpeedButton2"), QStringLiteral("OFF"), 32, 10, 57);
    speedButton1_ = makeSpeedButton(panel, QStringLiteral("SpeedButton1"), QStringLiteral("ON"), 104, 10, 57);
    auto* group = new QButtonGroup(panel);
    group->addButton(speedButton2_);
    group->addButton(speedButton1_);
}

void TForm1::buildKeypad(QWidget* mainPanel) {
    keypad_ = new Keypad(mainPanel, QStringLiteral("Del"), 40);
    keypad_->setGeometry(208, 8, 105, 137);
    speedButton3_ =
        makeSpeedButton(keypad_, QStringLiteral("SpeedButton3"), QStringLiteral("f [ms]"), 8, 8, 41);
    speedButton4_ = makeSpeedButton(keypad_, QStringLiteral("SpeedButton4"), QStringLiteral("%"), 56, 8, 41);
    auto* group = new QButtonGroup(keypad_);
    group->addButton(speedButton3_);
    group->addButton(speedButton4_);
    auto* line = new QFrame(keypad_);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 32, 89, 2);
}

void TForm1::connectEngine() {
    WaveEngine& e = *engine_;
    e.onControlsChanged = [this] { mirrorControls(); };
    // The close that was held back while the wave ran is finished once the loop has unwound.
    e.onCloseReady = [this] { close(); };
    connect(toolButton2_, &QToolButton::clicked, this, &QWidget::close);
    connect(toolButton4_, &QToolButton::clicked, this, [&e] { e.toolButton4Click(); });
    connect(toolButton5_, &QToolButton::clicked, this, [&e] { e.toolButton5Click(); });
    connect(toolButton7_, &QToolButton::clicked, this, &TForm1::converterRequested);
    connect(toolButton9_, &QToolButton::clicked, this, &TForm1::aboutRequested);
    connect(toolButton10_, &QToolButton::clicked, this, &TForm1::helpRequested);
    connect(speedButton1_, &QPushButton::clicked, this, [&e] { e.speedButton1Click(); });
    connect(speedButton2_, &QPushButton::clicked, this, [&e] { e.speedButton2Click(); });
    connect(speedButton3_, &QPushButton::clicked, this, [&e] { e.speedButton3Click(); });
    connect(speedButton4_, &QPushButton::clicked, this, [&e] { e.speedButton4Click(); });
    connect(keypad_, &Keypad::digitPressed, this, [&e](char digit) { e.appendDigit(digit); });
    connect(keypad_, &Keypad::eleventhPressed, this, [&e] { e.button11Click(); });
}

void TForm1::mirrorControls() {
    const WaveEngine& e = *engine_;
    (e.offDown() ? speedButton2_ : speedButton1_)->setChecked(true);
    (e.mode() == EntryMode::Period ? speedButton3_ : speedButton4_)->setChecked(true);
    const bool entry = e.entryEnabled();
    keypad_->setKeysEnabled(entry);
    speedButton3_->setEnabled(entry);
    speedButton4_->setEnabled(entry);
    toolButton4_->setEnabled(entry);
    toolButton5_->setEnabled(entry);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (engine_->formClose()) {
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}

} // namespace pulmark
