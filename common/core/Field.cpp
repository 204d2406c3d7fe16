/*
 * Makes a field's blanking text and maps characters to glyph positions in a strip.
 */
#include "Field.h"

QString blankText(int cellCount) {
    return QString(cellCount, u'q');
}

int glyphIndex(QChar c, bool stripHasComma) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (stripHasComma)
        return c == u',' ? 10 : 11;
    return 10;
}
