/*
 * Reduces a text to cells that hold only digits, blanks and, where hasComma_ allows it, a comma,
 * then emits the text as it was given.
 */
#include "ShownField.h"

ShownField::ShownField(int cellCount, bool hasComma, QStringView initial)
    : cells_(cellCount, u' '), hasComma_(hasComma) {
    ShownField::write(initial);
}

void ShownField::write(QStringView text) {
    forEachCellWrite(cellCount(), text, [this](int k, QChar c) {
        const int glyph = glyphIndex(c, hasComma_);
        cells_[k] = glyph < 10 ? QChar(u'0' + glyph) : (hasComma_ && glyph == 10 ? QChar(u',') : QChar(u' '));
    });
    emit written(text);
}
