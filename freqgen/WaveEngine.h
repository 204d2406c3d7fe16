#pragma once

#include "Field.h"
#include "IndicatorBlink.h"
#include "KeypadEntry.h"
#include "LinePlayer.h"
#include "Seams.h"
#include "TextValue.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>

namespace pulmark {

enum class EntryMode { Period, Duty };

// The square-wave generator's behaviour behind its main window: period and duty entry, the wave,
// the indicator, start-up and shutdown. The window forwards its clicks here and mirrors the state
// below.
//
// ON fixes the two half times and hands the line player a cycle of two steps, signal high for s1 ms
// and low for s2 ms, repeated from its first edge, which comes at once; ON then returns, so the window
// stays responsive while the timing thread plays the wave. OFF, a close request and an ON while
// running all take effect at the end of the cycle in progress, so no half is ever cut short; the
// indicator line likewise changes only where a cycle begins. Its signals come on the GUI thread, inside
// the step that caused them.
class WaveEngine : public QObject {
    Q_OBJECT
public:
    // The largest entries the keypad keeps; a larger one becomes "0".
    static constexpr int kMaxPeriodMs = 500;
    static constexpr int kMaxDutyPercent = 99;

    // The fields are the display's period (3 cells), frequency (8 cells, with a comma glyph) and
    // duty (2 cells) fields; decimalSeparator is the one the frequency text is written with.
    WaveEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
               Field& periodField, Field& frequencyField, Field& dutyField,
               QString decimalSeparator = QLocale().decimalPoint());
    // Stops the wave without a word: the player must outlive the engine.
    ~WaveEngine();

    // Opens the port; the indicator goes high.
    void startUp();
    // A close request. Idle: the shutdown steps run (indicator low, signal low, port closed) and the
    // window may close: true. Running: the request is recorded, OFF goes down, and false is returned;
    // the wave stops at the end of the cycle in progress and then closeReady asks the window to
    // close again, which then succeeds. After a close request ON starts no wave: a click still on its
    // way cannot keep a wave going without a window.
    bool requestClose();
    void turnOn();  // ON; while running, the wave goes on with the same times
    void turnOff(); // OFF; while running, at the end of the cycle in progress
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
    // From ON until the wave has played its last cycle.
    bool running() const { return running_; }

    // The instrument's decimal text state: the entries, the shares and the half times ON derives
    // from them, and the digit the last indicator tick read.
    const TextValue& periodMs() const { return periodMs_.value(); }
    const TextValue& dutyPercent() const { return dutyPercent_.value(); }
    const TextValue& highPercent() const { return highPercent_; }
    const TextValue& lowPercent() const { return lowPercent_; }
    const TextValue& highMs() const { return highMs_; } // s1
    const TextValue& lowMs() const { return lowMs_; }   // s2
    const TextValue& secondsDigit() const { return indicator_.secondsDigit(); }
    // What the frequency field shows: the frequency of the period entered, "0" where there is none,
    // or that of the 2 ms an ON ran a shorter entry with.
    const QString& frequencyShown() const { return frequencyShown_; }

signals:
    // Run state or entry mode changed: the window sets its buttons' down and enabled states.
    void stateChanged();
    // The wave held back by a close request has played its last cycle: the close may be repeated.
    void closeReady();

private:
    void periodChanged(long long typed);
    void showFrequency(const QString& text);
    void dutyChanged(long long typed);
    void startWave();
    // The player's report that the last cycle has played.
    void waveEnded();
    void stopSteps();
    void shutDown();

    SerialLines& lines_;
    const Clock& clock_;
    LinePlayer& player_;
    // The indicator's levels go to the player, which sets them where the next cycle begins (at once
    // while nothing plays); everything else goes straight to the port.
    IndicatorThroughPlayer indicatorLines_;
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
    QString frequencyShown_{QStringLiteral("0")};

    EntryMode mode_ = EntryMode::Period;
    bool offDown_ = true;
    bool controlsEnabled_ = true;
    bool running_ = false;
    // OFF was pressed during the cycle now playing: its steps run when the cycle ends.
    bool offPending_ = false;
    bool closeRequested_ = false;
    bool shutDownDone_ = false;
};

} // namespace pulmark
