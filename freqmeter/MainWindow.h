#pragma once

#include "DigitDisplay.h"
#include "Glyphs.h"
#include "InstrumentWindow.h"
#include "MeterModel.h"

#include <memory>

class QToolButton;

namespace brenlo {

// The frequency meter's main window: the toolbar and the yellow two-row display (Hz, ms), a view of the
// meter's model. It only wires: it draws the model's rows, clicks go to the engine, and the toolbar
// mirrors the engine's run state. A reading the meter could not see whole has its digits in a dimmer
// yellow; every other reading looks as it always has.
// Creating the window writes DTR on; closing it, even while measuring, runs the shutdown writes,
// ends the measurement and emits closed(), after which the program ends.
class MainWindow : public InstrumentWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 148;
    static constexpr int kClientHeight = 121;
    static inline const QColor kLit{255, 255, 0};
    // The digits' lit dots of a reading the meter could not see whole.
    static inline const QColor kLitUncertain{192, 192, 0};

    // The model outlives the window.
    explicit MainWindow(MeterModel& model, QWidget* parent = nullptr);

    const GlyphStrip& glyphs() const { return glyphs_; }
    const GlyphStrip& uncertainGlyphs() const { return uncertainGlyphs_; }

protected:
    bool shutDownForClose() override;

private:
    void buildToolBar();
    void buildDisplay();
    // imageNumbers: the row's six cells left to right, four digits and two units.
    std::unique_ptr<DigitField> buildRow(QWidget* frame, const QString& objectName,
                                         const QString& accessibleName, const std::vector<int>& imageNumbers,
                                         const DotRows& unit1, const DotRows& unit2);
    void connectControls();
    void mirrorState();
    void shadeRows();

    GlyphStrip glyphs_;
    GlyphStrip uncertainGlyphs_;
    std::unique_ptr<DigitField> frequencyRow_;
    std::unique_ptr<DigitField> periodRow_;
    // The same digit cells, drawn from the dimmer strip.
    std::unique_ptr<DigitField> uncertainFrequencyRow_;
    std::unique_ptr<DigitField> uncertainPeriodRow_;
    const MeterModel& model_;
    MeterEngine& engine_;
    QToolButton* exitButton_ = nullptr;
    QToolButton* startButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
};

} // namespace brenlo
