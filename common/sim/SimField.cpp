/*
 * Turns written text into cells that hold a digit, a comma or a blank; the write made during
 * construction is not counted.
 */
#include "SimField.h"

SimField::SimField(int cellCount, bool hasComma, QString initial)
    : cells_(cellCount, u' '), hasComma_(hasComma) {
    write(initial);
    writes_ = 0;
}

void SimField::write(QStringView text) {
    ++writes_;
    forEachCellWrite(cellCount(), text, [this](int k, QChar c) {
        const int glyph = glyphIndex(c, hasComma_);
        cells_[k] = glyph < 10 ? QChar(u'0' + glyph) : (hasComma_ && glyph == 10 ? QChar(u',') : QChar(u' '));
    });
}
