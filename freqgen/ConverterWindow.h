#pragma once

#include "Converter.h"
#include "DigitDisplay.h"
#include "Glyphs.h"
#include "Keypad.h"

#include <QWidget>
#include <memory>

namespace pulmark {

// The "Hz >> ms" converter: a small always-on-top tool window, created hidden at start-up and only
// hidden again when closed, so that its entry or result survives. It only wires widgets to Converter.
class ConverterWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConverterWindow(QWidget* parent = nullptr);

    // The converter field's cells Image6, Image7, Image8 and the unit pictures: ms Image9 and
    // Image10 underneath, Hz Image1 and Image2 on top.
    DigitCell* image(int number) const;
    const GlyphStrip& glyphs() const { return glyphs_; }

private:
    void connectControls();
    void mirrorState();

    GlyphStrip glyphs_;
    std::array<DigitCell*, 10> images_{};
    std::unique_ptr<DigitField> field_;
    std::unique_ptr<Converter> converter_;
    Keypad* keypad_ = nullptr;
};

} // namespace pulmark
