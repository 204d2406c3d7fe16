/*
 * Turns dot patterns into cell pictures and keeps one window's set of them ready. The strip draws
 * its pictures in its constructor, in an order that the character lookup depends on.
 */
#include "Glyphs.h"

#include "Field.h"

const std::array<DotRows, 10> dots::digits{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x04, 0x04, 0x04},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

QImage drawGlyph(const DotRows& rows, QColor lit, QColor unlit) {
    QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Column 0 is bit 4: the row 0x0E, binary 01110, lights columns 1 to 3.
            const bool on = (rows[static_cast<std::size_t>(r)] >> (4 - c)) & 1;
            const QRgb colour = (on ? lit : unlit).rgb();
            // Each dot is 2 x 2 pixels on a pitch of 3; starting at 1 leaves a black edge all
            // round.
            for (int dy = 1; dy <= 2; ++dy)
                for (int dx = 1; dx <= 2; ++dx)
                    image.setPixel(3 * c + dx, 3 * r + dy, colour);
        }
    }
    return image;
}

GlyphStrip::GlyphStrip(QColor lit, bool withComma) : hasComma_(withComma) {
    for (const DotRows& rows : dots::digits)
        glyphs_.push_back(QPixmap::fromImage(drawGlyph(rows, lit, kStripUnlit)));
    if (withComma)
        glyphs_.push_back(QPixmap::fromImage(drawGlyph(dots::comma, lit, kStripUnlit)));
    // The blank must stay last, since blank() takes the back: index 10 without a comma, 11 with
    // one.
    glyphs_.push_back(QPixmap::fromImage(drawGlyph(dots::blank, lit, kStripUnlit)));
}

const QPixmap& GlyphStrip::forChar(QChar c) const {
    return glyph(glyphIndex(c, hasComma_));
}
