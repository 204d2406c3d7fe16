/*
 * Lays out the digit buttons and the eleventh button, and reports their clicks as signals. Keys
 * typed in a watched window are turned into clicks on the same buttons, so mouse and keyboard
 * share one path and one enabled state.
 */
#include "Keypad.h"

#include "PanelWidgets.h"

#include <QKeyEvent>
#include <algorithm>
#include <string_view>

namespace {

// The digit at index i belongs to button i + 1. Captions, signals and key lookup all use this
// order, so they cannot disagree.
constexpr std::string_view kDigits = "7894561230";

} // namespace

char Keypad::digitOf(int number) {
    return kDigits[static_cast<std::size_t>(number - 1)];
}

Keypad::Keypad(QWidget* parent, const QString& eleventhCaption, int top) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = font();
    bold.setBold(true);
    for (int n = 1; n <= 11; ++n) {
        // Button 5 gets row 1 and column 1, so it shows "5" at x = 40, y = top + 24.
        const int row = (n - 1) / 3;
        const int column = (n - 1) % 3;
        const QString caption = n <= 10 ? QString(QChar::fromLatin1(digitOf(n))) : eleventhCaption;
        auto* b = makeButton(this, QStringLiteral("Button%1").arg(n), caption);
        b->setFont(bold);
        // It sits beside the 0 in the fourth row and ends at x = 97, level with the third column.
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

void Keypad::takeKeysOf(QWidget* window, std::initializer_list<Qt::Key> eleventhKeys) {
    eleventhKeys_.assign(eleventhKeys);
    window->installEventFilter(this);
}

bool Keypad::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // With a command modifier it is a shortcut, not a digit. The digit is read from the text, so a
    // layout that types digits with Shift types them here too.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    // '8' is found at index 1 and so clicks button 2. Keys with no text, or with several
    // characters, cannot be digits and go on to the eleventh-key test.
    const std::size_t digit = text.size() == 1 ? kDigits.find(text.at(0).toLatin1()) : std::string_view::npos;
    if (digit != std::string_view::npos)
        button(static_cast<int>(digit) + 1)->click();
    else if (std::ranges::find(eleventhKeys_, key->key()) != eleventhKeys_.end())
        button(11)->click();
    else
        return false;
    // A matched key counts as used even when its button is disabled and the click did nothing.
    return true;
}
