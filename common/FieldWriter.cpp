/*
 * Maps characters to glyph numbers and keeps a simulated field's cells as the text those glyphs
 * show.
 */
#include "FieldWriter.h"

QString blankText(int cellCount) {
    // 'q' is neither digit nor comma, so glyphIndex gives the blank on either strip.
    return QString(cellCount, u'q');
}

int glyphIndex(QChar c, bool stripHasComma) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (stripHasComma)
        return c == u',' ? 10 : 11;
    return 10;
}

SimField::SimField(int cellCount, bool hasComma, QString initial)
    : cells_(cellCount, u' '), hasComma_(hasComma) {
    write(initial);
    // The initial text went through write(), which counted it.
    writes_ = 0;
}

void SimField::write(QStringView text) {
    ++writes_;
    forEachCellWrite(cellCount(), text, [this](int k, QChar c) {
        const int glyph = glyphIndex(c, hasComma_);
        cells_[k] = glyph < 10 ? QChar(u'0' + glyph) : (hasComma_ && glyph == 10 ? QChar(u',') : QChar(u' '));
    });
}
