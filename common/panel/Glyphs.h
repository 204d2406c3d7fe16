#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <vector>

// 5 x 7 dot-matrix patterns: one 5-bit row per entry, top row first, the most significant of the
// five bits the leftmost dot.
using DotRows = std::array<std::uint8_t, 7>;

namespace dots {
extern const std::array<DotRows, 10> digits;
inline constexpr DotRows blank{0, 0, 0, 0, 0, 0, 0};
inline constexpr DotRows comma{0x00, 0x00, 0x00, 0x00, 0x06, 0x02, 0x04};
inline constexpr DotRows t{0x08, 0x1E, 0x08, 0x08, 0x08, 0x09, 0x06};
inline constexpr DotRows equals{0x00, 0x00, 0x0E, 0x00, 0x0E, 0x00, 0x00};
inline constexpr DotRows l{0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E};
inline constexpr DotRows s{0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E};
inline constexpr DotRows m{0x00, 0x00, 0x1E, 0x15, 0x15, 0x15, 0x15};
inline constexpr DotRows H{0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
inline constexpr DotRows z{0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F};
inline constexpr DotRows percent{0x19, 0x19, 0x02, 0x04, 0x08, 0x13, 0x13};
} // namespace dots

inline constexpr int kCellWidth = 16;
inline constexpr int kCellHeight = 22;
// Unlit dots: the digit strips use one grey, the fixed letter cells a slightly lighter one.
inline const QColor kStripUnlit{123, 123, 123};
inline const QColor kFixedUnlit{128, 128, 128};

// A 16 x 22 opaque glyph: black, dot (c, r) covering x = 1+3c..2+3c, y = 1+3r..2+3r.
QImage drawGlyph(const DotRows& rows, QColor lit, QColor unlit);
// The picture of a fixed cell (a letter or a unit), drawn once and never written.
inline QPixmap fixedGlyph(const DotRows& rows, QColor lit) {
    return QPixmap::fromImage(drawGlyph(rows, lit, kFixedUnlit));
}

// The glyphs of one window, prepared once: digits 0 to 9, the comma glyph if the window has one,
// then the blank glyph. A cell write is a pixmap swap from here.
class GlyphStrip {
public:
    GlyphStrip(QColor lit, bool withComma);
    bool hasComma() const { return hasComma_; }
    int size() const { return static_cast<int>(glyphs_.size()); }
    const QPixmap& glyph(int index) const { return glyphs_.at(static_cast<std::size_t>(index)); }
    const QPixmap& forChar(QChar c) const;
    const QPixmap& blank() const { return glyphs_.back(); }

private:
    std::vector<QPixmap> glyphs_;
    bool hasComma_;
};
