/*
 * Checks how a text becomes pictures of digits, from the rule that picks a glyph up to real
 * widgets in a window. Most write tests use a simulated field that reports its cells as
 * characters, and the last test repeats the behaviour with DigitCell widgets. A write fills cells
 * from the right and leaves the others as they were, so old digits vanish only when the field is
 * blanked first, by writing q's or by redraw. Glyph pictures are compared pixel by pixel.
 */
#include "DigitDisplay.h"
#include "Field.h"
#include "Glyphs.h"
#include "PanelProbe.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "sim/SimField.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct WriteCase {
    const char* name;
    int cells;
    bool comma;
    const char* before; // what the field shows before (written without blanking)
    const char* text;
    const char* shown; // cells after the write, ' ' = blank glyph
};

PRINT_ROW_BY_NAME(WriteCase)

QString latin(const char* s) {
    return QString::fromLatin1(s);
}

class FieldWriterCases : public testing::TestWithParam<WriteCase> {};

} // namespace

// The field first gets the row's earlier text, then the new one, so cells the second write leaves
// alone can be told from those it blanks.
TEST_P(FieldWriterCases, WritesRightAlignedAndKeepsCellsLeftOfAShorterText) {
    const WriteCase& c = GetParam();
    SimField field(c.cells, c.comma, latin(c.before));
    field.write(latin(c.text));
    EXPECT_EQ(field.shown(), latin(c.shown));
}

// The last character lands in the last cell. "123" in four cells showing 4567 starts at cell 4 - 3
// = 1 and gives 4123; nine characters in eight cells lose the first one.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldWriterCases,
    testing::Values(WriteCase{"one_digit_after_blanking", 8, false, "qqqqqqqq", "7", "       7"},
                    WriteCase{"leading_zero_shown", 8, false, "", "05", "      05"},
                    WriteCase{"shorter_text_without_blanking_keeps_the_4", 4, false, "4567", "123", "4123"},
                    WriteCase{"longer_text_shows_its_last_cells", 8, false, "", "123456789", "23456789"},
                    WriteCase{"empty_text_draws_nothing", 4, false, "1234", "", "1234"},
                    WriteCase{"non_digit_is_a_blank_cell", 3, false, "", "1-2", "1 2"},
                    WriteCase{"comma_glyph_where_the_strip_has_one", 4, true, "", "3,14", "3,14"},
                    WriteCase{"comma_is_blank_in_a_strip_without_one", 4, false, "", "3,14", "3 14"},
                    WriteCase{"other_separators_are_blank_with_a_comma_strip", 4, true, "", "3.14", "3 14"},
                    WriteCase{"q_blanks_every_cell", 4, false, "9999", "qqqq", "    "}),
    RowName());

TEST(FieldWriter, RedrawBlanksFirstSoNoStaleDigitsRemain) {
    SimField field(7, false, QStringLiteral("1234567"));
    field.redraw(QStringLiteral("42"));
    EXPECT_EQ(field.shown(), QStringLiteral("     42"));
    // Two writes are counted: the blanking, then the text.
    EXPECT_EQ(field.writes(), 2);
}

// Digits have their own value as index and the blank is the last glyph of the strip: 10 without a
// comma, 11 with one. So index 10 is the blank in one strip and the comma in the other, and the
// flag must match the strip in use.
TEST(FieldWriter, GlyphIndexFollowsTheCellRule) {
    EXPECT_EQ(glyphIndex(u'0', false), 0);
    EXPECT_EQ(glyphIndex(u'9', true), 9);
    EXPECT_EQ(glyphIndex(u'q', false), 10);
    EXPECT_EQ(glyphIndex(u',', false), 10);
    EXPECT_EQ(glyphIndex(u',', true), 10);
    EXPECT_EQ(glyphIndex(u'q', true), 11);
    EXPECT_EQ(glyphIndex(QChar(0x0663), false), 10); // a non-ASCII digit is not one of ours
}

// Pixel-exact glyphs: black everywhere but the 2 x 2 dots at x = 1+3c, y = 1+3r.
TEST(Glyphs, DotGeometryAndColours) {
    const QColor red(255, 0, 0);
    const QImage one = drawGlyph(dots::digits[1], red, kStripUnlit);
    ASSERT_EQ(one.size(), QSize(16, 22));
    int lit = 0, unlit = 0, black = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb p = one.pixel(x, y);
            // Dots repeat every 3 pixels, and the remainder 2 is the gap between them. The limits
            // 14 and 20 end the grid after 5 columns and 7 rows: x = 13 and 14 are the last
            // column, x = 15 is border.
            const bool inDot = x >= 1 && x <= 14 && y >= 1 && y <= 20 && (x - 1) % 3 != 2 && (y - 1) % 3 != 2;
            if (!inDot) {
                EXPECT_EQ(p, qRgb(0, 0, 0)) << x << "," << y;
                ++black;
                continue;
            }
            const int c = (x - 1) / 3, r = (y - 1) / 3;
            // Each row of a glyph is a bit mask whose bit 4 is the leftmost column, so column 0
            // shifts by 4 and column 4 by 0.
            const bool on = (dots::digits[1][static_cast<std::size_t>(r)] >> (4 - c)) & 1;
            EXPECT_EQ(p, on ? red.rgb() : kStripUnlit.rgb()) << x << "," << y;
            (on ? lit : unlit) += 1;
        }
    }
    EXPECT_EQ(lit, 4 * 10); // the 1 has ten lit dots
    // Each dot covers 4 pixels and there are 5 x 7 = 35 dots, so 140 pixels are lit or unlit and
    // the other 352 - 140 = 212 are black.
    EXPECT_EQ(lit + unlit, 4 * 35);
    EXPECT_EQ(black, 16 * 22 - 4 * 35);
}

TEST(Glyphs, StripOrderWithAndWithoutComma) {
    const GlyphStrip plain(QColor(255, 255, 0), false);
    const GlyphStrip comma(QColor(0, 255, 255), true);
    EXPECT_EQ(plain.size(), 11);
    EXPECT_EQ(comma.size(), 12);
    EXPECT_EQ(comma.forChar(u',').toImage(), drawGlyph(dots::comma, QColor(0, 255, 255), kStripUnlit));
    EXPECT_EQ(comma.forChar(u'q').toImage(), drawGlyph(dots::blank, QColor(0, 255, 255), kStripUnlit));
    EXPECT_EQ(plain.forChar(u'7').toImage(), drawGlyph(dots::digits[7], QColor(255, 255, 0), kStripUnlit));
}

TEST(DigitField, CellsShowTheStripsPictures) {
    QWidget window;
    const GlyphStrip strip(QColor(255, 0, 0), false);
    std::vector<DigitCell*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(
            new DigitCell(&window, QStringLiteral("Image%1").arg(i + 1), 4 + 18 * i, 4, strip.blank()));
    // The order of the cells in the vector is their order on screen, left to right; the field
    // aligns to its end.
    DigitField field(strip, cells);
    field.write(QStringLiteral("4567"));
    field.write(QStringLiteral("12"));
    // "12" covers the last two of four cells, so 45 remains from the first write.
    EXPECT_EQ(PanelProbe(window, strip).cells(1, 4), QStringLiteral("4512"));
    // The third cell has i = 2, so x = 4 + 18 * 2 = 40. Cells are 16 wide, which leaves 2 pixels
    // between neighbours.
    EXPECT_EQ(findControl<QLabel>(window, "Image3")->geometry(), QRect(40, 4, 16, 22));
}
