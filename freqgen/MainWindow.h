#pragma once

#include "DigitDisplay.h"
#include "Glyphs.h"
#include "InstrumentWindow.h"
#include "Keypad.h"
#include "WaveModel.h"

#include <QPushButton>
#include <QToolButton>
#include <array>
#include <memory>

namespace pulmark {

// The square-wave generator's main window: a three-row cyan display (period, frequency, duty), the
// keypad with its two entry modes, OFF and ON, and the toolbar: a view of the generator's model, whose
// fields it draws and to whose engine it forwards its clicks.
class MainWindow : public InstrumentWindow {
    Q_OBJECT
public:
    // comPort: 1 or 2, named in the caption. Creating the window opens the port (the engine's start-up);
    // closing it runs the shutdown. The model outlives the window.
    MainWindow(int comPort, WaveModel& model, QWidget* parent = nullptr);

    // Image1 … Image30, row by row.
    DigitCell* image(int number) const { return images_.at(static_cast<std::size_t>(number - 1)); }
    // The glyphs the display's fields draw from.
    const GlyphStrip& glyphs() const { return glyphs_; }

signals:
    void converterRequested(); // show the converter window

protected:
    bool shutDownForClose() override;

private:
    void buildToolBar();
    void buildDisplay(QWidget* mainPanel, const WaveModel& model);
    void buildRunPanel(QWidget* mainPanel);
    void buildKeypad(QWidget* mainPanel);
    void connectControls();
    void mirrorState();

    GlyphStrip glyphs_;
    std::array<DigitCell*, 30> images_{};
    std::unique_ptr<DigitField> periodField_;
    std::unique_ptr<DigitField> frequencyField_;
    std::unique_ptr<DigitField> dutyField_;
    WaveEngine& engine_;

    QToolButton* exitButton_ = nullptr;
    QToolButton* highButton_ = nullptr;
    QToolButton* lowButton_ = nullptr;
    QToolButton* converterButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QPushButton* onButton_ = nullptr;
    QPushButton* offButton_ = nullptr;
    QPushButton* periodEntryButton_ = nullptr; // "f [ms]"
    QPushButton* dutyEntryButton_ = nullptr;   // "%"
    Keypad* keypad_ = nullptr;
};

} // namespace pulmark
