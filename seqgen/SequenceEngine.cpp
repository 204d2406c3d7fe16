#include "SequenceEngine.h"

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
    : lines_(lines), periodField_(periodField), lengthField_(lengthField), stepField_(stepField),
      editor_(editor), stepTimer_(timers.createTimer()), randomTimer_(timers.createTimer()),
      indicator_(lines, clock, timers), sequence_(editor.plainText()) {
    stepCounter_.onChange = [this] { stepCounterChanged(); };
    stepValue_.onChange = [this] { stepValueChanged(); };
    stepTimer_->onTimeout = [this] { playStep(); };
    randomTimer_->onTimeout = [this] { playRandomBit(); };
}

void SequenceEngine::startUp() {
    lines_.open();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    // The fields still show blank glyphs, so no blanking first.
    periodField_.write(periodMs_.text());
    lengthField_.write(u"0");
    stepField_.write(stepCounter_.text());
}

void SequenceEngine::shutDown() {
    // A run ends with the window: nothing may step after the port is gone.
    stepTimer_->stop();
    randomTimer_->stop();
    indicator_.stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void SequenceEngine::turnOn() {
    // A fresh run starts from an empty step value, so its first step always acts on the line (and a
    // single run of an empty editor always ends). A second ON during a run leaves the run alone.
    if (!running())
        setQuietly(stepValue_, QString());
    const long long period = periodMs_.number();
    if (period < 1) {
        stepTimer_->setInterval(1);
        randomTimer_->setInterval(1);
        periodField_.redraw(u"1");
    } else {
        stepTimer_->setInterval(period);
        randomTimer_->setInterval(period);
    }
    if (storedSequence_)
        stepTimer_->start();
    else
        randomTimer_->start();
    indicator_.start();
    editor_.setEnabled(false);
    setControlsLocked(true);
}

void SequenceEngine::turnOff() {
    stepTimer_->stop();
    randomTimer_->stop();
    indicator_.stop();
    lines_.setIndicator(true);
    editor_.setEnabled(true);
    stepCounter_.setText(QStringLiteral("0"));
    editor_.setSelection(0, 0);
    lines_.setSignal(false);
    setControlsLocked(false);
}

void SequenceEngine::playStep() {
    const long long p = stepCounter_.toInt();
    stepCounter_.setNumber(p + 1);
    if (sequence_.isEmpty())
        stepValue_.setText(QStringLiteral("0"));
    else if (p < sequence_.size())
        stepValue_.setText(QString(sequence_[static_cast<qsizetype>(p)]));
    else
        stepValue_.setText(QString());
    editor_.setSelection(static_cast<qsizetype>(p), 1);
}

void SequenceEngine::playRandomBit() {
    randomState_ = randomState_ * kRandomMultiplier + 1u;
    lines_.setSignal((randomState_ >> 31) != 0);
}

void SequenceEngine::stepCounterChanged() {
    stepField_.redraw(stepCounter_.text());
}

void SequenceEngine::stepValueChanged() {
    const QString value = stepValue_.text();
    lines_.setSignal(value != u"0");
    const bool atEnd = value.isEmpty() || sequence_.isEmpty();
    if (singleRun_ && atEnd) {
        stepCounter_.setText(QStringLiteral("0"));
        lines_.setSignal(false);
        lines_.setIndicator(true);
        stepTimer_->stop();
        indicator_.stop();
        editor_.setEnabled(true);
        setControlsLocked(false);
    } else if (!singleRun_ && atEnd) {
        stepCounter_.setText(QStringLiteral("0"));
    }
    // Any other character plays as "0"; the inner run of this handler drives the line low again.
    if (!value.isEmpty() && value != u"0" && value != u"1")
        stepValue_.setText(QStringLiteral("0"));
}

void SequenceEngine::setSignalHigh() {
    lines_.setSignal(true);
}

void SequenceEngine::setSignalLow() {
    lines_.setSignal(false);
}

void SequenceEngine::selectSingleRun() {
    setMode(singleRun_, true);
}

void SequenceEngine::selectLoopRun() {
    setMode(singleRun_, false);
}

void SequenceEngine::selectStoredSequence() {
    setMode(storedSequence_, true);
}

void SequenceEngine::selectRandomBits() {
    setMode(storedSequence_, false);
}

void SequenceEngine::sequenceChanged() {
    sequence_ = editor_.plainText();
    lengthField_.redraw(QString::number(sequence_.size()));
}

void SequenceEngine::setControlsLocked(bool locked) {
    if (onDown_ == locked && controlsEnabled_ == !locked)
        return;
    onDown_ = locked;
    controlsEnabled_ = !locked;
    if (onStateChanged)
        onStateChanged();
}

void SequenceEngine::setMode(bool& mode, bool value) {
    if (mode == value)
        return;
    mode = value;
    if (onStateChanged)
        onStateChanged();
}

} // namespace vorlen
