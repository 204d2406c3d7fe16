#include "SequenceEngine.h"

#include "Indicator.h"

#include <utility>

namespace vorlen {

namespace {

// Multiplier of the random source (hexadecimal 8088405); the state is never reseeded.
constexpr std::uint32_t kRandomMultiplier = 134775813u;

// Stores a text without running the value's change handler.
void setQuietly(TextValue& value, const QString& text) {
    auto handler = std::exchange(value.onChange, nullptr);
    value.setText(text);
    value.onChange = std::move(handler);
}

} // namespace

SequenceEngine::SequenceEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers,
                               Field& periodField, Field& lengthField, Field& stepField,
                               SequenceEditor& editor)
    : lines_(lines), clock_(clock), periodField_(periodField), lengthField_(lengthField),
      stepField_(stepField), editor_(editor), timer1_(timers.createTimer()), timer2_(timers.createTimer()),
      timer3_(timers.createTimer()), sequence_(editor.plainText()) {
    edit1_.onChange = [this] { Edit1Change(); };
    edit2_.onChange = [this] { Edit2Change(); };
    edit3_.onChange = [this] { Edit3Change(); };
    timer1_->onTimeout = [this] { Timer1Timer(); };
    timer2_->onTimeout = [this] { Timer2Timer(); };
    timer3_->setInterval(kIndicatorMs);
    timer3_->onTimeout = [this] { Timer3Timer(); };
}

void SequenceEngine::FormCreate() {
    lines_.open();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    // The fields still show blank glyphs, so no blanking first.
    periodField_.write(edit1_.text());
    lengthField_.write(u"0");
    stepField_.write(edit2_.text());
}

void SequenceEngine::FormClose() {
    // A run ends with the window: nothing may step after the port is gone.
    timer1_->stop();
    timer2_->stop();
    timer3_->stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void SequenceEngine::SpeedButton1Click() {
    // A fresh run starts from an empty step value, so its first step always acts on the line (and a
    // single run of an empty editor always ends). A second ON during a run leaves the run alone.
    if (!running())
        setQuietly(edit3_, QString());
    const long long period = edit1_.toInt();
    if (period < 1) {
        timer1_->setInterval(1);
        timer2_->setInterval(1);
        periodField_.redraw(u"1");
    } else {
        timer1_->setInterval(period);
        timer2_->setInterval(period);
    }
    if (storedSequence_)
        timer1_->start();
    else
        timer2_->start();
    timer3_->start();
    editor_.setEnabled(false);
    setControlsLocked(true);
}

void SequenceEngine::SpeedButton2Click() {
    timer1_->stop();
    timer2_->stop();
    timer3_->stop();
    lines_.setIndicator(true);
    editor_.setEnabled(true);
    edit2_.setText(QStringLiteral("0"));
    editor_.setSelection(0, 0);
    lines_.setSignal(false);
    setControlsLocked(false);
}

void SequenceEngine::Timer1Timer() {
    const long long p = edit2_.toInt();
    edit2_.setNumber(p + 1);
    if (sequence_.isEmpty())
        edit3_.setText(QStringLiteral("0"));
    else if (p < sequence_.size())
        edit3_.setText(QString(sequence_[static_cast<qsizetype>(p)]));
    else
        edit3_.setText(QString());
    editor_.setSelection(static_cast<qsizetype>(p), 1);
}

void SequenceEngine::Timer2Timer() {
    randomState_ = randomState_ * kRandomMultiplier + 1u;
    lines_.setSignal((randomState_ >> 31) != 0);
}

void SequenceEngine::Timer3Timer() {
    indicatorTick(clock_, label1_, lines_);
}

void SequenceEngine::Edit1Change() {
    const long long v = edit1_.toInt();
    if (v > kMaxPeriodMs || v < 1)
        edit1_.setText(QStringLiteral("0"));
}

void SequenceEngine::Edit2Change() {
    stepField_.redraw(edit2_.text());
}

void SequenceEngine::Edit3Change() {
    const QString value = edit3_.text();
    lines_.setSignal(value != u"0");
    const bool atEnd = value.isEmpty() || sequence_.isEmpty();
    if (singleRun_ && atEnd) {
        edit2_.setText(QStringLiteral("0"));
        lines_.setSignal(false);
        lines_.setIndicator(true);
        timer1_->stop();
        timer3_->stop();
        editor_.setEnabled(true);
        setControlsLocked(false);
    } else if (!singleRun_ && atEnd) {
        edit2_.setText(QStringLiteral("0"));
    }
    // Any other character plays as "0"; the inner run of this handler drives the line low again.
    if (!value.isEmpty() && value != u"0" && value != u"1")
        edit3_.setText(QStringLiteral("0"));
}

void SequenceEngine::ToolButton6Click() {
    lines_.setSignal(true);
}

void SequenceEngine::ToolButton7Click() {
    lines_.setSignal(false);
}

void SequenceEngine::ToolButton9Click() {
    setPanel(singleRun_, true);
}

void SequenceEngine::ToolButton10Click() {
    setPanel(singleRun_, false);
}

void SequenceEngine::ToolButton12Click() {
    setPanel(storedSequence_, true);
}

void SequenceEngine::ToolButton13Click() {
    setPanel(storedSequence_, false);
}

void SequenceEngine::appendDigit(char digit) {
    edit1_.setText(edit1_.text() + QChar::fromLatin1(digit));
    periodField_.redraw(edit1_.text());
}

void SequenceEngine::clearEntry() {
    edit1_.setText(QStringLiteral("0"));
    periodField_.redraw(u"0");
}

void SequenceEngine::RichEdit1Change() {
    sequence_ = editor_.plainText();
    lengthField_.redraw(QString::number(sequence_.size()));
}

void SequenceEngine::setControlsLocked(bool locked) {
    if (onDown_ == locked && controlsEnabled_ == !locked)
        return;
    onDown_ = locked;
    controlsEnabled_ = !locked;
    if (onPanelChange)
        onPanelChange();
}

void SequenceEngine::setPanel(bool& member, bool value) {
    if (member == value)
        return;
    member = value;
    if (onPanelChange)
        onPanelChange();
}

} // namespace vorlen
