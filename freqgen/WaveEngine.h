#pragma once

#include "FieldWriter.h"
#include "IndicatorBlink.h"
#include "KeypadEntry.h"
#include "Seams.h"
#include "TextValue.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>

namespace pulmark {

enum class EntryMode { Period, Duty };

// The square-wave generator's behaviour behind its main window: period and duty entry, the wave
// loop, the indicator, start-up and shutdown. The window forwards its clicks here and mirrors the
// state below.
//
// ON runs the wave loop inside its own handler: signal high for s1 ms, low for s2 ms, then every
// pending event is handled (OFF, the indicator tick, other windows, a second ON that nests a second
// loop) and the loop goes on until OFF is down. The halves keep an absolute schedule on the
// monotonic clock, so line operations and wake-up latency do not stretch the wave: each half ends
// at its scheduled start plus its length. A half that begins later than kScheduleTolerance after its
// scheduled start (event handling that ran long, a nested loop) starts the schedule again from its
// own edge, so no half is cut short to catch up.
class WaveEngine {
public:
    // The lateness the schedule absorbs: wake-up latency, a line operation and a quick event round.
    static constexpr Nanos kScheduleTolerance = std::chrono::microseconds(200);

    // The fields are the display's period (3 cells), frequency (8 cells, with a comma glyph) and
    // duty (2 cells) fields; decimalSeparator is the one the frequency text is written with.
    WaveEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Waiter& waiter, EventPump& events,
               Field& periodField, Field& frequencyField, Field& dutyField,
               QString decimalSeparator = QLocale().decimalPoint());
    WaveEngine(const WaveEngine&) = delete;
    WaveEngine& operator=(const WaveEngine&) = delete;

    // Opens the port; the indicator goes high.
    void startUp();
    // A close request. Idle: the shutdown steps run (indicator low, signal low, port closed) and the
    // window may close: true. Running: the request is recorded, OFF goes down, and false is returned;
    // the wave stops at the end of the cycle in progress and, once the outermost loop has unwound,
    // onCloseReady asks the window to close again, which then succeeds. After a close request ON
    // starts no wave: a click still on its way cannot hold the program in a loop without a window.
    bool requestClose();
    void turnOn();  // ON: returns when the wave loop has ended
    void turnOff(); // OFF
    void setSignalHigh();
    void setSignalLow();
    void appendDigit(char digit); // keypad digits
    void clearEntry();            // "Del"
    void selectPeriodEntry();     // "f [ms]"
    void selectDutyEntry();       // "%"

    // What the window mirrors.
    bool offDown() const { return offDown_; }
    EntryMode mode() const { return mode_; }
    // Keypad, mode buttons and the high and low buttons; off while the wave runs.
    bool controlsEnabled() const { return controlsEnabled_; }
    // Wave loops running now (more than one when ON was pressed while running).
    int loopDepth() const { return loopDepth_; }
    bool closeRequested() const { return closeRequested_; }

    // The instrument's decimal text state: the entries, the shares and the half times ON derives
    // from them, and the digit the last indicator tick read.
    const TextValue& periodMs() const { return periodMs_.value(); }
    const TextValue& dutyPercent() const { return dutyPercent_.value(); }
    const TextValue& highPercent() const { return highPercent_; }
    const TextValue& lowPercent() const { return lowPercent_; }
    const TextValue& highMs() const { return highMs_; } // s1
    const TextValue& lowMs() const { return lowMs_; }   // s2
    const TextValue& secondsDigit() const { return indicator_.secondsDigit(); }

    // Run state or entry mode changed: the window sets its buttons' down and enabled states.
    std::function<void()> onStateChanged;
    std::function<void()> onCloseReady;

private:
    void periodChanged(long long typed);
    void dutyChanged(long long typed);
    void stateChanged();
    void runWave(int highMs, int lowMs);
    // Sets the signal line and returns when the half so begun ends.
    Nanos startHalf(bool level, Nanos scheduledStart, Nanos length);
    void shutDown();

    SerialLines& lines_;
    Clock& clock_;
    Waiter& waiter_;
    EventPump& events_;
    Field& periodField_;
    Field& frequencyField_;
    Field& dutyField_;
    QString decimalSeparator_;
    IndicatorBlink indicator_;

    KeypadEntry periodMs_;
    KeypadEntry dutyPercent_;
    TextValue highPercent_{QStringLiteral("50")};
    TextValue lowPercent_{QStringLiteral("50")};
    TextValue highMs_{QStringLiteral("500")};
    TextValue lowMs_{QStringLiteral("500")};

    EntryMode mode_ = EntryMode::Period;
    bool offDown_ = true;
    bool controlsEnabled_ = true;
    int loopDepth_ = 0;
    bool closeRequested_ = false;
    bool shutDownDone_ = false;
};

} // namespace pulmark
