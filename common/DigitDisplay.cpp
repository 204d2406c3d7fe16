/*
 * Shows text as pictures: for each cell index and character that forEachCellWrite hands over, the
 * field's strip supplies the pixmap and that cell displays it.
 */
#include "DigitDisplay.h"

DigitCell::DigitCell(QWidget* parent, const QString& objectName, int x, int y, const QPixmap& initial)
    : QLabel(parent) {
    setObjectName(objectName);
    setAccessibleName(objectName);
    setGeometry(x, y, kCellWidth, kCellHeight);
    setPixmap(initial);
}

void DigitField::write(QStringView text) {
    forEachCellWrite(cellCount(), text, [this](int k, QChar c) { cell(k)->show(strip_.forChar(c)); });
}

QWidget* makeBlackPanel(QWidget* parent, int x, int y, int w, int h) {
    auto* panel = new QWidget(parent);
    panel->setGeometry(x, y, w, h);
    // Without this, a plain child widget leaves its background unpainted and the black would not
    // appear.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::black);
    panel->setPalette(p);
    return panel;
}
