#pragma once

#include "FieldWriter.h"
#include "Seams.h"
#include "TextValue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lunnick {

enum class Unit { Seconds, Minutes };

// The long-period generator: a square wave on the signal line with equal halves of the entered
// value times 500 ms (seconds) or 30000 ms (minutes), one half per tick of the half-period timer.
// Handlers carry the main window's control names; the window only forwards clicks and mirrors the
// state below.
class PeriodEngine {
public:
    static constexpr long long kMaxValue = 9999;
    static constexpr std::int64_t kIndicatorMs = 1000;

    // display: the four-cell field Image1..Image4.
    PeriodEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Field& display);

    void formCreate();
    void formClose();
    void appendDigit(char digit); // Button1Click .. Button10Click
    void clearEntry();            // Button11Click ("Del")
    void toolButton4Click();      // signal line high
    void toolButton5Click();      // signal line low
    void toolButton7Click();      // "sekundy"
    void toolButton8Click();      // "minuty"
    void speedButton1Click();     // ON
    void speedButton2Click();     // OFF
    void timer1Timer();           // half-period tick
    void timer2Timer();           // indicator tick

    // Half-period in milliseconds of a value (1 to 9999) in a unit: at most 299970000, below 2^31.
    static std::int64_t halfPeriodMs(long long value, Unit unit);

    bool running() const { return running_; }
    Unit unit() const { return unit_; }
    // Keypad, unit buttons and the high and low buttons: usable only while idle.
    bool entryEnabled() const { return !running_; }

    const TextValue& edit1() const { return edit1_; }   // the entry, "0" when nothing is entered
    const TextValue& label1() const { return label1_; } // phase flag, "1" in a high half
    const TextValue& label2() const { return label2_; } // seconds digit of the last indicator tick
    const Timer& timer1() const { return *timer1_; }    // half-period timer
    const Timer& timer2() const { return *timer2_; }    // indicator timer

    // Run state or unit changed: the window sets its buttons' down and enabled states.
    std::function<void()> onStateChanged;

private:
    void edit1Change();
    void setRunning(bool running);
    void stateChanged();

    SerialLines& lines_;
    Clock& clock_;
    Field& display_;
    TextValue edit1_{QStringLiteral("0")};
    TextValue label1_{QStringLiteral("0")};
    TextValue label2_{QStringLiteral("0")};
    std::unique_ptr<Timer> timer1_;
    std::unique_ptr<Timer> timer2_;
    Unit unit_ = Unit::Seconds;
    bool running_ = false;
};

} // namespace lunnick
