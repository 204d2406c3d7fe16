#pragma once

#include "Glyphs.h"
#include "ShownField.h"

#include <QLabel>
#include <QString>
#include <vector>

// One 16 x 22 picture cell of a dot-matrix display. Its picture is always one whole glyph.
class DigitCell : public QLabel {
public:
    // objectName: the cell's control name, e.g. "Image3".
    DigitCell(QWidget* parent, const QString& objectName, int x, int y, const QPixmap& initial);
    void show(const QPixmap& glyph) { setPixmap(glyph); }
};

// A display field over digit cells of a window, drawing from that window's glyph strip.
class DigitField final : public Field {
public:
    DigitField(const GlyphStrip& strip, std::vector<DigitCell*> cells)
        : strip_(strip), cells_(std::move(cells)) {}
    int cellCount() const override { return static_cast<int>(cells_.size()); }
    void write(QStringView text) override;
    DigitCell* cell(int k) const { return cells_.at(static_cast<std::size_t>(k)); }

private:
    const GlyphStrip& strip_;
    std::vector<DigitCell*> cells_;
};

// Makes `view` a view of the instrument's `field`: it draws what the field's cells show now, then
// every write to the field as it comes, for as long as `context` lives.
void viewField(DigitField& view, const ShownField& field, const QObject* context);

// Left edges of neighbouring cells in a display row, unless a window spaces its cells wider.
inline constexpr int kCellPitch = kCellWidth + 2;

// A row of digit cells in a display panel, left to right from `first`, `pitch` pixels apart: one
// cell "Image<n>" for each n of imageNumbers, showing `initial` until it is written.
std::vector<DigitCell*> makeDigitRow(QWidget* panel, QPoint first, const std::vector<int>& imageNumbers,
                                     const QPixmap& initial, int pitch = kCellPitch);
// The same for `count` cells numbered on from firstNumber.
std::vector<DigitCell*> makeDigitRow(QWidget* panel, QPoint first, int firstNumber, int count,
                                     const QPixmap& initial, int pitch = kCellPitch);
