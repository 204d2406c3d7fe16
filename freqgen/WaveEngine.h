#pragma once

#include "FieldWriter.h"
#include "Seams.h"
#include "TextValue.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>

namespace pulmark {

enum class EntryMode { Period, Duty };

// The square-wave generator's behaviour behind its main window: period and duty entry, the wave
// loop, the indicator, start-up and shutdown. Handlers carry the names of the window's events.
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

    void formCreate();
    // A close request. Idle: the shutdown steps run (indicator low, signal low, port closed) and the
    // window may close: true. Running: the request is recorded, OFF goes down, and false is returned;
    // the wave stops at the end of the cycle in progress and, once the outermost loop has unwound,
    // onCloseReady asks the window to close again, which then succeeds. After a close request ON
    // starts no wave: a click still on its way cannot hold the program in a loop without a window.
    bool formClose();
    void speedButton1Click(); // ON: returns when the wave loop has ended
    void speedButton2Click(); // OFF
    void timer1Timer();
    void toolButton4Click();      // signal line high
    void toolButton5Click();      // signal line low
    void appendDigit(char digit); // Button1Click … Button10Click
    void button11Click();         // "Del"
    void speedButton3Click();     // "f [ms]": period entry
    void speedButton4Click();     // "%": duty entry

    // What the window mirrors.
    bool offDown() const { return offDown_; }
    EntryMode mode() const { return mode_; }
    // Keypad, mode buttons and the high and low buttons; off while the wave runs.
    bool entryEnabled() const { return entryEnabled_; }
    // Wave loops running now (more than one when ON was pressed while running).
    int loopDepth() const { return loopDepth_; }
    bool closeRequested() const { return closeRequested_; }

    // The instrument's decimal text state, as the window's hidden fields and labels hold it.
    const TextValue& edit1() const { return edit1_; }   // period, ms
    const TextValue& edit2() const { return edit2_; }   // duty, %
    const TextValue& label4() const { return label4_; } // high share, %
    const TextValue& label5() const { return label5_; } // low share, %
    const TextValue& label8() const { return label8_; } // s1, ms
    const TextValue& label9() const { return label9_; } // s2, ms
    const TextValue& label1() const { return label1_; } // seconds digit

    std::function<void()> onControlsChanged;
    std::function<void()> onCloseReady;

private:
    void edit1Change();
    void edit2Change();
    void controlsChanged();
    void runWave(int highMs, int lowMs);
    // Sets the signal line and returns when the half so begun ends.
    Nanos startHalf(bool level, Nanos scheduledStart, Nanos length);
    void shutdown();

    SerialLines& lines_;
    Clock& clock_;
    Waiter& waiter_;
    EventPump& events_;
    Field& periodField_;
    Field& frequencyField_;
    Field& dutyField_;
    QString decimalSeparator_;
    std::unique_ptr<Timer> timer1_;

    TextValue edit1_{QStringLiteral("0")};
    TextValue edit2_{QStringLiteral("50")};
    TextValue label4_{QStringLiteral("50")};
    TextValue label5_{QStringLiteral("50")};
    TextValue label8_{QStringLiteral("500")};
    TextValue label9_{QStringLiteral("500")};
    TextValue label1_{QStringLiteral("0")};

    EntryMode mode_ = EntryMode::Period;
    bool offDown_ = true;
    bool entryEnabled_ = true;
    int loopDepth_ = 0;
    bool closeRequested_ = false;
    bool shutDown_ = false;
};

} // namespace pulmark
