#pragma once

#include "DigitDisplay.h"
#include "Glyphs.h"

#include <QColor>
#include <QImage>
#include <utility>
#include <vector>

// Reads a display cell back as the character whose picture it shows: a digit, ',' for the comma
// glyph, ' ' for the blank glyph, a unit letter, or '?' for anything else.
class CellReader {
public:
    explicit CellReader(const GlyphStrip& strip) {
        const QColor cyan{0, 255, 255};
        const QColor yellow{255, 255, 0};
        for (int i = 0; i < strip.size(); ++i) {
            const QChar c =
                i < 10 ? QChar(u'0' + i) : (strip.hasComma() && i == 10 ? QChar(u',') : QChar(u' '));
            pictures_.emplace_back(strip.glyph(i).toImage(), c);
        }
        const std::pair<DotRows, QChar> cyanUnits[] = {
            {dots::m, u'm'}, {dots::s, u's'}, {dots::H, u'H'}, {dots::z, u'z'}, {dots::percent, u'%'}};
        for (const auto& [rows, c] : cyanUnits)
            pictures_.emplace_back(drawGlyph(rows, cyan, kFixedUnlit), c);
        // the converter's ms letters, in yellow
        pictures_.emplace_back(drawGlyph(dots::m, yellow, kFixedUnlit), u'M');
        pictures_.emplace_back(drawGlyph(dots::s, yellow, kFixedUnlit), u'S');
    }
    QChar read(const DigitCell* cell) const {
        const QImage shown = cell->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        for (const auto& [picture, c] : pictures_)
            if (picture.convertToFormat(QImage::Format_RGB32) == shown)
                return c;
        return u'?';
    }

private:
    std::vector<std::pair<QImage, QChar>> pictures_;
};
