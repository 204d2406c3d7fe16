#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>

// The keypad every generator shares: Button1 to Button10 type 7 8 9 / 4 5 6 / 1 2 3 / 0, and
// Button11 is the wide eleventh key ("Del", or ">>" in the converter).
QString keypadButton(int number);
// The button of a key: a digit, or 'D' or '>' for the eleventh key.
QString keypadButtonFor(char key);

// What keys other than digits and "Del" do on an engine, e.g. {'%', select duty entry}.
using KeyActions = std::map<char, std::function<void()>>;

// Presses keys on an engine as its keypad would: a digit appends it, 'D' clears the entry ("Del"),
// and any other key runs its action from `others`.
template <class Engine> void typeKeys(Engine& engine, std::string_view keys, const KeyActions& others = {}) {
    for (const char key : keys) {
        if (const auto other = others.find(key); other != others.end()) {
            other->second();
        } else if (key >= '0' && key <= '9') {
            engine.appendDigit(key);
        } else if (key == 'D') {
            if constexpr (requires { engine.clearEntry(); })
                engine.clearEntry();
            else
                ADD_FAILURE() << "this keypad has no \"Del\"";
        } else {
            ADD_FAILURE() << "no such key: " << key;
        }
    }
}
