#pragma once

#include <QFrame>
#include <QPushButton>
#include <array>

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

signals:
    void digitPressed(char digit);
    void eleventhPressed();

private:
    std::array<QPushButton*, 11> buttons_{};
};
