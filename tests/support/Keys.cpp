/*
 * Maps keypad characters to button names by their place in a layout string.
 */
#include "Keys.h"

#include <string_view>

QString keypadButton(int number) {
    return QStringLiteral("Button%1").arg(number);
}

QString keypadButtonFor(char key) {
    // The index plus one is the button number: '7' at 0 gives Button1, '0' at 9 gives Button10.
    constexpr std::string_view digits = "7894561230";
    if (key == 'D' || key == '>')
        return keypadButton(11);
    const auto at = digits.find(key);
    EXPECT_NE(at, std::string_view::npos) << "no keypad key " << key;
    return keypadButton(static_cast<int>(at) + 1);
}
