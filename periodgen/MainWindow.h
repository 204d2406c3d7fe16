#pragma once

#include "DigitDisplay.h"
#include "Glyphs.h"
#include "InstrumentWindow.h"
#include "PeriodModel.h"

#include <memory>

class Keypad;
class QPushButton;
class QToolButton;

namespace lunnick {

// The long-period generator's main window: toolbar, four green display cells, ON above OFF and the
// keypad: a view of the generator's model. It only wires: it draws the model's display, every click
// goes to the engine, and the buttons mirror the engine's run state and unit. Creating the window opens the
// port (the engine's start-up); closing it, from the exit button or the close box, runs the shutdown and
// emits closed(), after which the program ends.
class MainWindow : public InstrumentWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 217;
    static constexpr int kClientHeight = 149;

    // comPort: the port named in the caption (this generator is built for COM1 only). The model
    // outlives the window.
    MainWindow(int comPort, PeriodModel& model, QWidget* parent = nullptr);

    const GlyphStrip& glyphs() const { return glyphs_; }

protected:
    bool shutDownForClose() override;

private:
    void buildToolBar();
    void buildPanels();
    void connectControls();
    void mirrorState();

    GlyphStrip glyphs_;
    std::unique_ptr<DigitField> display_;
    PeriodEngine& engine_;
    Keypad* keypad_ = nullptr;
    QToolButton* exitButton_ = nullptr;
    QToolButton* highButton_ = nullptr;
    QToolButton* lowButton_ = nullptr;
    QToolButton* secondsButton_ = nullptr;
    QToolButton* minutesButton_ = nullptr;
    QPushButton* onButton_ = nullptr;
    QPushButton* offButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
};

} // namespace lunnick
