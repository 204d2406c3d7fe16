#include "MainWindow.h"

#include "Instrument.h"
#include "Ui.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace brenlo {

namespace {

// A display row: black, with a lowered bevel.
QFrame* makeBlackLoweredPanel(QWidget* parent, const QString& objectName, int x, int y, int w, int h) {
    QFrame* panel = makeLoweredPanel(parent, x, y, w, h);
    panel->setObjectName(objectName);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::black);
    panel->setPalette(p);
    return panel;
}

QString imageName(int n) {
    return QStringLiteral("Image%1").arg(n);
}

} // namespace

MainWindow::MainWindow(PortIo& portIo, std::uint32_t base, TimerFactory& timers, EventPump& events,
                       QWidget* parent)
    : QWidget(parent), strip_(kLit, false) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brenlo"));
    setWindowIcon(QIcon(QString::fromUtf8(kInstrument.windowIcon)));
    buildToolBar();
    buildDisplay();
    engine_ = std::make_unique<MeterEngine>(portIo, base, timers, events, *frequencyRow_, *periodRow_);
    connectControls();
    fixWindow(this, kClientWidth, kClientHeight);
    mirrorState();
    engine_->startUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolBar() {
    // The bar's border runs round all four sides.
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("ToolBarBorder"));
    border->setFrameStyle(QFrame::Box | QFrame::Sunken);
    border->setGeometry(0, 0, kClientWidth, 29);
    QToolBar* bar = makeToolBar(border, kClientWidth - 4, 25);
    bar->move(2, 2);
    // Buttons side by side with no gaps, as on a flat toolbar, or the last one would not fit.
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);

    bar->addSeparator();
    exitButton_ = addToolButton(bar, QStringLiteral("ToolButton2"), QStringLiteral("Wyjscie"),
                                toolIcon(QStringLiteral("brenlo/exit")));
    bar->addSeparator();
    startButton_ = addToolButton(bar, QStringLiteral("ToolButton4"), QStringLiteral("Start"),
                                 toolIcon(QStringLiteral("brenlo/start")), true);
    stopButton_ = addToolButton(bar, QStringLiteral("ToolButton5"), QStringLiteral("Stop"),
                                toolIcon(QStringLiteral("brenlo/stop")), true);
    bar->addSeparator();
    aboutButton_ = addToolButton(bar, QStringLiteral("ToolButton9"), QStringLiteral("O Progoramie..."),
                                 toolIcon(QStringLiteral("brenlo/about")));
    helpButton_ = addToolButton(bar, QStringLiteral("ToolButton10"), QStringLiteral("Pomoc"),
                                toolIcon(QStringLiteral("brenlo/help")));
}

void MainWindow::buildDisplay() {
    auto* display = new QFrame(this);
    display->setObjectName(QStringLiteral("Panel1"));
    display->setFrameStyle(QFrame::Panel | QFrame::Raised);
    display->setGeometry(4, 30, 139, 87);

    QFrame* frequencyFrame = makeLoweredPanel(display, 4, 4, 131, 34);
    frequencyFrame->setObjectName(QStringLiteral("Panel2"));
    QFrame* frequency = makeBlackLoweredPanel(frequencyFrame, QStringLiteral("Panel3"), 4, 4, 123, 30);
    frequencyRow_ = buildRow(frequency, QStringLiteral("Hz"), {8, 1, 2, 3}, dots::H, 4, dots::z, 5);

    QFrame* periodFrame = makeLoweredPanel(display, 4, 44, 131, 38);
    periodFrame->setObjectName(QStringLiteral("Panel4"));
    QFrame* period = makeBlackLoweredPanel(periodFrame, QStringLiteral("Panel5"), 4, 4, 123, 30);
    periodRow_ = buildRow(period, QStringLiteral("ms"), {12, 6, 7, 9}, dots::m, 10, dots::s, 11);
}

// Four digit cells, then the two fixed unit cells, 20 pixels apart.
std::unique_ptr<DigitField> MainWindow::buildRow(QWidget* panel, const QString& accessibleName,
                                                 const int (&digitCells)[4], const DotRows& unit1,
                                                 int unit1Cell, const DotRows& unit2, int unit2Cell) {
    panel->setAccessibleName(accessibleName);
    std::vector<DigitCell*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(new DigitCell(panel, imageName(digitCells[i]), 4 + 20 * i, 4, strip_.blank()));
    new DigitCell(panel, imageName(unit1Cell), 84, 4,
                  QPixmap::fromImage(drawGlyph(unit1, kLit, kFixedUnlit)));
    new DigitCell(panel, imageName(unit2Cell), 104, 4,
                  QPixmap::fromImage(drawGlyph(unit2, kLit, kFixedUnlit)));
    return std::make_unique<DigitField>(strip_, std::move(cells));
}

void MainWindow::connectControls() {
    engine_->onStateChanged = [this] { mirrorState(); };
    connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
    connect(startButton_, &QToolButton::clicked, this, [this] { engine_->startMeasuring(); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { engine_->stopMeasuring(); });
    connect(aboutButton_, &QToolButton::clicked, this, &MainWindow::aboutRequested);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::helpRequested);
}

void MainWindow::mirrorState() {
    const bool measuring = engine_->measuring();
    startButton_->setChecked(measuring);
    stopButton_->setChecked(!measuring);
    const bool enabled = engine_->controlsEnabled();
    for (QToolButton* b : {exitButton_, aboutButton_, helpButton_})
        b->setEnabled(enabled);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    engine_->shutDown();
    event->accept();
    emit closed();
}

} // namespace brenlo
