/*
 * Builds the meter's window and keeps it in step with a model it does not own. Clicks on Start and
 * Stop go to the engine, whose stateChanged comes back to set the buttons and whose secondTicked
 * may recolour the digits. The four digit cells of a row are shared by two fields, one drawing
 * from the bright strip and one from the dim one, so the field that writes last decides the
 * colour.
 */
#include "MainWindow.h"

#include "Instrument.h"
#include "PanelWidgets.h"

#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace brenlo {

namespace {

// Cells of a display row stand wider apart than elsewhere.
constexpr int kRowPitch = 20;

} // namespace

// The order matters: the rows must exist before viewField dereferences them, and the buttons
// before connectControls and mirrorState use them. mirrorState is called once by hand because no
// stateChanged has arrived yet to set the buttons.
MainWindow::MainWindow(MeterModel& model, QWidget* parent)
    : InstrumentWindow(parent), glyphs_(kLit, false), uncertainGlyphs_(kLitUncertain, false), model_(model),
      engine_(model.engine) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kInstrument.name));
    setWindowIcon(QIcon(QString::fromUtf8(kInstrument.windowIcon)));
    buildToolBar();
    buildDisplay();
    viewField(*frequencyRow_, model.frequencyRow, this);
    viewField(*periodRow_, model.periodRow, this);
    connectControls();
    fixWindow(this, kClientWidth, kClientHeight);
    mirrorState();
    // Stop, down while stopped: its keys change nothing then.
    setStartFocus(stopButton_);
    // Comes last, so that anything the engine signals while starting finds the widgets built and
    // connected.
    engine_.startUp();
}

void MainWindow::buildToolBar() {
    // The bar's border runs round all four sides.
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("ToolBarBorder"));
    border->setFrameStyle(QFrame::Box | QFrame::Sunken);
    border->setGeometry(0, 0, kClientWidth, 29);
    // The bar is 4 pixels smaller than its border each way (29 - 4 = 25) and sits at 2, 2, which
    // leaves 2 pixels of frame visible on every side.
    QToolBar* bar = makeToolBar(border, kClientWidth - 4, 25);
    bar->move(2, 2);
    // Buttons side by side with no gaps, as on a flat toolbar, or the last one would not fit.
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);

    fillToolBar(bar, {{},
                      {"ToolButton2", "Wyjscie", "brenlo/exit", &exitButton_},
                      {},
                      {"ToolButton4", "Start", "brenlo/start", &startButton_, true},
                      {"ToolButton5", "Stop", "brenlo/stop", &stopButton_, true},
                      {},
                      {"ToolButton9", "O Progoramie...", "brenlo/about", &aboutButton_},
                      {"ToolButton10", "Pomoc", "brenlo/help", &helpButton_}});
}

void MainWindow::buildDisplay() {
    auto* display = new QFrame(this);
    display->setObjectName(QStringLiteral("Panel1"));
    display->setFrameStyle(QFrame::Panel | QFrame::Raised);
    display->setGeometry(4, 30, 139, 87);

    QFrame* frequencyFrame = makeLoweredPanel(display, 4, 4, 131, 34);
    frequencyFrame->setObjectName(QStringLiteral("Panel2"));
    // The numbers are cell names in left-to-right order, not positions: image 8 is the leftmost
    // digit here, and 4 and 5 hold the unit.
    frequencyRow_ = buildRow(frequencyFrame, QStringLiteral("Panel3"), QStringLiteral("Hz"),
                             {8, 1, 2, 3, 4, 5}, dots::H, dots::z);

    QFrame* periodFrame = makeLoweredPanel(display, 4, 44, 131, 38);
    periodFrame->setObjectName(QStringLiteral("Panel4"));
    periodRow_ = buildRow(periodFrame, QStringLiteral("Panel5"), QStringLiteral("ms"), {12, 6, 7, 9, 10, 11},
                          dots::m, dots::s);

    // Wraps the cells of an existing row in a second field without creating widgets. buildRow has
    // already cut the unit cells off, so only the four digits can turn dim.
    const auto sameCells = [this](const DigitField& row) {
        std::vector<DigitCell*> cells;
        for (int k = 0; k < row.cellCount(); ++k)
            cells.push_back(row.cell(k));
        return std::make_unique<DigitField>(uncertainGlyphs_, std::move(cells));
    };
    uncertainFrequencyRow_ = sameCells(*frequencyRow_);
    uncertainPeriodRow_ = sameCells(*periodRow_);
}

// A black row with a lowered bevel: four digit cells, then the two fixed unit cells.
std::unique_ptr<DigitField> MainWindow::buildRow(QWidget* frame, const QString& objectName,
                                                 const QString& accessibleName,
                                                 const std::vector<int>& imageNumbers, const DotRows& unit1,
                                                 const DotRows& unit2) {
    QFrame* panel = makeBlackPanel(frame, 4, 4, 123, 30, true);
    panel->setObjectName(objectName);
    panel->setAccessibleName(accessibleName);
    std::vector<DigitCell*> cells = makeDigitRow(panel, {4, 4}, imageNumbers, glyphs_.blank(), kRowPitch);
    // The unit glyphs are drawn once, here, and keep the full yellow even when the digits beside
    // them are dimmed.
    cells[4]->show(fixedGlyph(unit1, kLit));
    cells[5]->show(fixedGlyph(unit2, kLit));
    // Drops only the pointers to the two unit cells; the cells stay on the panel, out of reach of
    // the field's writes.
    cells.resize(4);
    return std::make_unique<DigitField>(glyphs_, std::move(cells));
}

void MainWindow::connectControls() {
    connect(&engine_, &MeterEngine::stateChanged, this, &MainWindow::mirrorState);
    connect(&engine_, &MeterEngine::secondTicked, this, &MainWindow::shadeRows);
    connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
    connect(startButton_, &QToolButton::clicked, this, [this] { engine_.startMeasuring(); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { engine_.stopMeasuring(); });
    connect(aboutButton_, &QToolButton::clicked, this, &MainWindow::aboutRequested);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::helpRequested);
}

void MainWindow::mirrorState() {
    const bool measuring = engine_.measuring();
    startButton_->setChecked(measuring);
    stopButton_->setChecked(!measuring);
    const bool enabled = engine_.controlsEnabled();
    // Start and Stop are left out, so Stop stays usable while the engine has the other controls
    // disabled.
    for (QToolButton* b : {exitButton_, aboutButton_, helpButton_})
        b->setEnabled(enabled);
}

// The tick has just drawn both rows in full from the lit strip; an uncertain reading is drawn
// again, in the same event, from the dimmer one.
void MainWindow::shadeRows() {
    // Nothing has to be undone after a dim reading, since the next tick's bright drawing covers
    // it.
    if (engine_.secondCertain())
        return;
    uncertainFrequencyRow_->write(model_.frequencyRow.shown());
    uncertainPeriodRow_->write(model_.periodRow.shown());
}

// Answers true even in the middle of a measurement, so closing does not wait for the current
// second to finish.
bool MainWindow::shutDownForClose() {
    engine_.shutDown();
    return true;
}

} // namespace brenlo
