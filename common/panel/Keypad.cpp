#include "Keypad.h"

#include "PanelWidgets.h"

char Keypad::digitOf(int number) {
    return "7894561230"[number - 1];
}

Keypad::Keypad(QWidget* parent, const QString& eleventhCaption, int top) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = font();
    bold.setBold(true);
    for (int n = 1; n <= 11; ++n) {
        const int row = (n - 1) / 3;
        const int column = (n - 1) % 3;
        const QString caption = n <= 10 ? QString(QChar::fromLatin1(digitOf(n))) : eleventhCaption;
        auto* b = makeButton(this, QStringLiteral("Button%1").arg(n), caption);
        b->setFont(bold);
        if (n == 11)
            b->setGeometry(40, top + 72, 57, 17);
        else
            b->setGeometry(8 + 32 * column, top + 24 * row, 25, 17);
        buttons_[static_cast<std::size_t>(n - 1)] = b;
        if (n <= 10)
            connect(b, &QPushButton::clicked, this, [this, n] { emit digitPressed(digitOf(n)); });
        else
            connect(b, &QPushButton::clicked, this, &Keypad::eleventhPressed);
    }
}

void Keypad::setKeysEnabled(bool enabled) {
    for (QPushButton* b : buttons_)
        b->setEnabled(enabled);
}
