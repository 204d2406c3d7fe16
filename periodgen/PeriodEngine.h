#pragma once

#include "Field.h"
#include "IndicatorBlink.h"
#include "KeypadEntry.h"
#include "LinePlayer.h"
#include "Seams.h"
#include "TextValue.h"

#include <QObject>
#include <cstdint>

namespace lunnick {

enum class Unit { Seconds, Minutes };

// The long-period generator: a square wave on the signal line with equal halves of the entered
// value times 500 ms (seconds) or 30000 ms (minutes). At ON the engine hands the player an endless
// schedule of the two halves, their levels fixed by the phase flag; the player plays each half's
// edge at its deadline and reports it, and the report advances the phase flag here, on the GUI
// thread. The indicator stays a GUI timer. The window only forwards its clicks here and mirrors the
// state below. Its signals come on the GUI thread, inside the step that caused them.
class PeriodEngine : public QObject {
    Q_OBJECT
public:
    static constexpr long long kMaxValue = 9999;

    // display: the four-cell field Image1..Image4. The player drives the same lines and outlives
    // the engine; the engine takes its reports.
    PeriodEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
                 Field& display);
    ~PeriodEngine();

    // Opens the port with the resting levels: signal low, indicator high.
    void startUp();
    // Player and indicator stopped, then indicator and signal low and the port closed: the program
    // then ends.
    void shutDown();
    void appendDigit(char digit) { entry_.appendDigit(digit); } // keypad digits
    void clearEntry() { entry_.clear(); }                       // "Del"
    void setSignalHigh();
    void setSignalLow();
    void selectSeconds(); // "sekundy"
    void selectMinutes(); // "minuty"
    void turnOn();
    void turnOff();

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
    // The half-period of the run in progress, in milliseconds; 0 while idle.
    std::int64_t runHalfMs() const { return running_ ? runHalfMs_ : 0; }
    const Timer& indicatorTimer() const { return indicator_.timer(); }

signals:
    // Run state or unit changed: the window sets its buttons' down and enabled states.
    void stateChanged();

private:
    // A half was played: the phase flag turns as the half's edge did.
    void halfPlayed();
    void setRunning(bool running);

    SerialLines& lines_;
    const Clock& clock_;
    Field& display_;
    KeypadEntry entry_{QStringLiteral("0"), kMaxValue, &display_};
    TextValue phase_{QStringLiteral("0")};
    LinePlayer& player_;
    // The indicator tick's DTR goes through the player, which sets it at once.
    IndicatorThroughPlayer indicatorLines_;
    IndicatorBlink indicator_;
    std::int64_t runHalfMs_ = 0;
    Unit unit_ = Unit::Seconds;
    bool running_ = false;
};

} // namespace lunnick
