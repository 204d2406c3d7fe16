#pragma once

#include "FieldWriter.h"
#include "IndicatorBlink.h"
#include "KeypadEntry.h"
#include "Seams.h"
#include "TextValue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lunnick {

enum class Unit { Seconds, Minutes };

// The long-period generator: a square wave on the signal line with equal halves of the entered
// value times 500 ms (seconds) or 30000 ms (minutes), one half per tick of the half-period timer.
// The window only forwards its clicks here and mirrors the state below.
class PeriodEngine {
public:
    static constexpr long long kMaxValue = 9999;

    // display: the four-cell field Image1..Image4.
    PeriodEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Field& display);

    // Opens the port with the resting levels: signal low, indicator high.
    void startUp();
    // Indicator and signal low, port closed, timers stopped: the program then ends.
    void shutDown();
    void appendDigit(char digit) { entry_.appendDigit(digit); } // keypad digits
    void clearEntry() { entry_.clear(); }                       // "Del"
    void setSignalHigh();
    void setSignalLow();
    void selectSeconds(); // "sekundy"
    void selectMinutes(); // "minuty"
    void turnOn();
    void turnOff();
    void halfPeriodTick();

    // Half-period in milliseconds of a value (1 to 9999) in a unit: at most 299970000, below 2^31.
    static std::int64_t halfPeriodMs(long long value, Unit unit);

    bool running() const { return running_; }
    Unit unit() const { return unit_; }
    // Keypad, unit buttons and the high and low buttons: usable only while idle.
    bool controlsEnabled() const { return !running_; }

    const TextValue& entry() const { return entry_.value(); } // "0" when nothing is entered
    const TextValue& phase() const { return phase_; }         // "1" in a high half
    // The digit the last indicator tick read.
    const TextValue& secondsDigit() const { return indicator_.secondsDigit(); }
    const Timer& halfPeriodTimer() const { return *halfPeriodTimer_; }
    const Timer& indicatorTimer() const { return indicator_.timer(); }

    // Run state or unit changed: the window sets its buttons' down and enabled states.
    std::function<void()> onStateChanged;

private:
    void setRunning(bool running);
    void stateChanged();

    SerialLines& lines_;
    Field& display_;
    KeypadEntry entry_{QStringLiteral("0"), kMaxValue, &display_};
    TextValue phase_{QStringLiteral("0")};
    std::unique_ptr<Timer> halfPeriodTimer_;
    IndicatorBlink indicator_;
    Unit unit_ = Unit::Seconds;
    bool running_ = false;
};

} // namespace lunnick
