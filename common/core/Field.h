#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <vector>

// A display field is a row of N digit cells written right-aligned: the last character of a text
// lands in the rightmost cell, a longer text shows its last N characters, and cells left of a
// shorter text keep what they showed. An empty text draws nothing.
template <class DrawCell> void forEachCellWrite(int cellCount, QStringView text, DrawCell&& draw) {
    const auto length = static_cast<int>(text.size());
    if (length == 0)
        return;
    for (int k = 0; k < cellCount; ++k) {
        const int index = length - cellCount + k;
        if (index >= 0)
            draw(k, text[index]);
    }
}

// The text that blanks a field of n cells: n letters "q", none of them a digit.
QString blankText(int cellCount);

// Which glyph of a strip a character selects: a digit its own glyph 0 to 9; in a strip with a
// comma glyph (index 10) the comma; every other character the blank glyph, the last of the strip.
int glyphIndex(QChar c, bool stripHasComma);

// What an instrument writes its numbers into. The instrument keeps its fields in ShownField; the
// windows draw them with digit cells.
class Field {
public:
    virtual ~Field() = default;
    virtual int cellCount() const = 0;
    virtual void write(QStringView text) = 0;
    // Blank first, then the value, in one go, so cells a shorter value does not reach are cleared.
    void redraw(QStringView text) {
        write(blankText(cellCount()));
        write(text);
    }
};
