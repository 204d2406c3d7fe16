#pragma once

#include "FieldWriter.h"
#include "Seams.h"
#include "SequenceEditor.h"
#include "TextValue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorlen {

// The sequence generator's behaviour: start-up and shut-down, keypad entry of the period, ON and
// OFF, stepping through the editor's text or playing random bits, and the mode buttons. The
// handlers carry the names of the controls and events they serve; the window only forwards its
// clicks here and mirrors the panel state back onto its buttons.
class SequenceEngine {
public:
    static constexpr long long kMaxPeriodMs = 3'600'000;
    static constexpr std::int64_t kIndicatorMs = 1000;

    // periodField 8 cells (t=), lengthField 7 cells (l=), stepField 7 cells (s=).
    SequenceEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, Field& periodField,
                   Field& lengthField, Field& stepField, SequenceEditor& editor);

    void FormCreate();
    void FormClose();
    void SpeedButton1Click(); // ON
    void SpeedButton2Click(); // OFF
    void Timer1Timer();       // one step of the stored sequence
    void Timer2Timer();       // one random bit
    void Timer3Timer();       // indicator tick
    void ToolButton6Click();  // signal line high
    void ToolButton7Click();  // signal line low
    void ToolButton9Click();  // single run
    void ToolButton10Click(); // loop run
    void ToolButton12Click(); // stored sequence
    void ToolButton13Click(); // random bits
    // Button1Click .. Button10Click: append a digit to the period; Button11Click ("Del"): clear it.
    void appendDigit(char digit);
    void clearEntry();
    // The editor's text changed (typed, cleared or loaded): take the new sequence, redraw l=.
    void RichEdit1Change();

    // Panel state the window mirrors; onPanelChange tells it something here changed.
    bool onDown() const { return onDown_; }
    // The editor, the keypad and the nine toolbar buttons a run locks (file, high/low, mode buttons).
    bool controlsEnabled() const { return controlsEnabled_; }
    bool singleRunDown() const { return singleRun_; }
    bool storedSequenceDown() const { return storedSequence_; }
    std::function<void()> onPanelChange;

    // The hidden values: period in ms, step counter, step value, seconds digit.
    const TextValue& edit1() const { return edit1_; }
    const TextValue& edit2() const { return edit2_; }
    const TextValue& edit3() const { return edit3_; }
    const TextValue& label1() const { return label1_; }
    const Timer& timer1() const { return *timer1_; }
    const Timer& timer2() const { return *timer2_; }
    const Timer& timer3() const { return *timer3_; }
    // The sequence as last read from the editor.
    const QString& sequence() const { return sequence_; }

private:
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    bool running() const { return timer1_->isEnabled() || timer2_->isEnabled(); }
    // ON down with the run's controls locked, or OFF down with all of them enabled.
    void setControlsLocked(bool locked);
    void setPanel(bool& member, bool value);

    SerialLines& lines_;
    const Clock& clock_;
    Field& periodField_;
    Field& lengthField_;
    Field& stepField_;
    SequenceEditor& editor_;

    TextValue edit1_{QStringLiteral("1000")};
    TextValue edit2_{QStringLiteral("0")};
    TextValue edit3_;
    TextValue label1_{QStringLiteral("0")};
    std::unique_ptr<Timer> timer1_;
    std::unique_ptr<Timer> timer2_;
    std::unique_ptr<Timer> timer3_;
    QString sequence_;
    std::uint32_t randomState_ = 0;

    bool onDown_ = false;
    bool controlsEnabled_ = true;
    bool singleRun_ = true;
    bool storedSequence_ = true;
};

} // namespace vorlen
