#pragma once

#include "Field.h"
#include "IndicatorBlink.h"
#include "KeypadEntry.h"
#include "LinePlayer.h"
#include "Seams.h"
#include "SequenceEditor.h"
#include "TextValue.h"

#include <cstdint>
#include <functional>

namespace vorlen {

// The sequence generator's behaviour: start-up and shut-down, keypad entry of the period, ON and
// OFF, stepping through the editor's text or playing random bits, and the mode buttons. The window
// only forwards its clicks here and mirrors the state back onto its buttons. A run's steps, and what
// each one means, are fixed at ON (SequenceSteps) and played on the signal line by the player; every
// step it reports is taken here, in order.
class SequenceEngine {
public:
    static constexpr long long kMaxPeriodMs = 3'600'000;

    // periodField 8 cells (t=), lengthField 7 cells (l=), stepField 7 cells (s=).
    SequenceEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
                   Field& periodField, Field& lengthField, Field& stepField, SequenceEditor& editor);
    ~SequenceEngine();
    SequenceEngine(const SequenceEngine&) = delete;
    SequenceEngine& operator=(const SequenceEngine&) = delete;

    void startUp();
    void shutDown();
    void turnOn();
    void turnOff();
    void setSignalHigh();
    void setSignalLow();
    void selectSingleRun();
    void selectLoopRun();
    void selectStoredSequence();
    void selectRandomBits();
    // A keypad digit appends to the period; "Del" clears it.
    void appendDigit(char digit) { periodMs_.appendDigit(digit); }
    void clearEntry() { periodMs_.clear(); }
    // The editor's text changed (typed, cleared or loaded): take the new sequence, redraw l=.
    void sequenceChanged();

    // State the window mirrors; onStateChanged tells it something here changed.
    bool onDown() const { return onDown_; }
    bool running() const { return running_; }
    // The editor, the keypad and the nine toolbar buttons a run locks (file, high/low, mode buttons).
    bool controlsEnabled() const { return controlsEnabled_; }
    bool singleRunDown() const { return singleRun_; }
    bool storedSequenceDown() const { return storedSequence_; }
    std::function<void()> onStateChanged;

    // The hidden values: the period entry in ms, the step counter, the value of the last step, and
    // the seconds digit the indicator last sampled.
    const TextValue& periodMs() const { return periodMs_.value(); }
    const TextValue& stepCounter() const { return stepCounter_; }
    const TextValue& stepValue() const { return stepValue_; }
    const TextValue& secondsDigit() const { return indicator_.secondsDigit(); }
    const Timer& indicatorTimer() const { return indicator_.timer(); }
    // The length of the sequence in the editor, line breaks counted as CR LF.
    qsizetype sequenceLength() const { return sequenceLength_; }

private:
    // A step the player played and reported, as its source tagged it: one of the stored sequence, or
    // one random bit.
    void takePlayedStep(std::uint64_t tag);
    void stepCounterChanged();
    void stopRun();
    // ON down with the run's controls locked, or OFF down with all of them enabled.
    void setControlsLocked(bool locked);
    void setMode(bool& mode, bool value);

    SerialLines& lines_;
    const Clock& clock_;
    LinePlayer& player_;
    Field& periodField_;
    Field& lengthField_;
    Field& stepField_;
    SequenceEditor& editor_;

    KeypadEntry periodMs_{QStringLiteral("1000"), kMaxPeriodMs, &periodField_};
    TextValue stepCounter_{QStringLiteral("0")};
    TextValue stepValue_;
    // The indicator tick's DTR goes through the player, which sets it at once.
    IndicatorThroughPlayer indicatorLines_;
    IndicatorBlink indicator_;
    qsizetype sequenceLength_;
    // The random state after the last bit reported; the next random run goes on from it.
    std::uint32_t randomState_ = 0;

    bool running_ = false;
    bool onDown_ = false;
    bool controlsEnabled_ = true;
    bool singleRun_ = true;
    bool storedSequence_ = true;
};

} // namespace vorlen
