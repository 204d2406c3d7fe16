#pragma once

#include <QFrame>
#include <QPushButton>
#include <array>
#include <initializer_list>
#include <vector>

// The on-screen keypad: digit buttons Button1..Button10 (7 8 9 / 4 5 6 / 1 2 3 / 0) and the
// two-column eleventh button Button11 ("Del", or ">>" in the converter), on a panel with a lowered
// bevel. Captions are bold.
class Keypad : public QFrame {
    Q_OBJECT
public:
    // top: y of the first button row inside the panel (16 in the sequence generator, 8 or 40 elsewhere).
    Keypad(QWidget* parent, const QString& eleventhCaption, int top);

    // Enables or disables all eleven buttons.
    void setKeysEnabled(bool enabled);
    // The digit that button n (1 to 10) types.
    static char digitOf(int number);
    // Button n (1 to 11).
    QPushButton* button(int number) const { return buttons_.at(static_cast<std::size_t>(number - 1)); }

    // From now on the keyboard types on the keypad, as a calculator's does, whenever a key reaches
    // `window` unused by the control that has the focus: a digit of the main block or the number pad
    // presses its digit button, and `eleventhKeys` press the eleventh button. Each is a click on the
    // button, so a disabled keypad ignores its keys as it ignores clicks.
    void takeKeysOf(QWidget* window, std::initializer_list<Qt::Key> eleventhKeys);

signals:
    void digitPressed(char digit);
    void eleventhPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QPushButton*, 11> buttons_{};
    std::vector<Qt::Key> eleventhKeys_;
};
