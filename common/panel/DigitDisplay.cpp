/*
 * Draws display fields as rows of picture cells. Text written to a field is split into cell
 * writes, and each character picks a ready glyph from the window's strip. A view first copies the
 * state of the instrument's field, then follows its writes.
 */
#include "DigitDisplay.h"

#include <numeric>

DigitCell::DigitCell(QWidget* parent, const QString& objectName, int x, int y, const QPixmap& initial)
    : QLabel(parent) {
    setObjectName(objectName);
    setGeometry(x, y, kCellWidth, kCellHeight);
    setPixmap(initial);
}

void DigitField::write(QStringView text) {
    forEachCellWrite(cellCount(), text, [this](int k, QChar c) { cell(k)->show(strip_.forChar(c)); });
}

// The connection holds `view` by reference, so `view` must live as long as `context` or the field,
// whichever goes first.
void viewField(DigitField& view, const ShownField& field, const QObject* context) {
    view.write(field.shown());
    QObject::connect(&field, &ShownField::written, context, [&view](QStringView text) { view.write(text); });
}

std::vector<DigitCell*> makeDigitRow(QWidget* panel, QPoint first, const std::vector<int>& imageNumbers,
                                     const QPixmap& initial, int pitch) {
    std::vector<DigitCell*> cells;
    for (const int number : imageNumbers) {
        // The cells made so far give the position: at a pitch of 18 the third cell starts 36
        // pixels right of the first.
        const int x = first.x() + pitch * static_cast<int>(cells.size());
        cells.push_back(new DigitCell(panel, QStringLiteral("Image%1").arg(number), x, first.y(), initial));
    }
    return cells;
}

std::vector<DigitCell*> makeDigitRow(QWidget* panel, QPoint first, int firstNumber, int count,
                                     const QPixmap& initial, int pitch) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), firstNumber);
    return makeDigitRow(panel, first, numbers, initial, pitch);
}
