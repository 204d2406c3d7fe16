#include "SequenceEngine.h"

#include "SequenceSteps.h"

#include <algorithm>
#include <variant>

namespace vorlen {

namespace {

QString textOf(StepValue value) {
    switch (value) {
    case StepValue::Low:
        return QStringLiteral("0");
    case StepValue::High:
        return QStringLiteral("1");
    case StepValue::Empty:
        break;
    }
    return QString();
}

} // namespace

SequenceEngine::SequenceEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers,
                               LinePlayer& player, Field& periodField, Field& lengthField, Field& stepField,
                               SequenceEditor& editor)
    : lines_(lines), clock_(clock), player_(player), periodField_(periodField), lengthField_(lengthField),
      stepField_(stepField), editor_(editor),
      indicatorLines_(lines, player, IndicatorThroughPlayer::When::AtOnce),
      indicator_(indicatorLines_, clock, timers), sequenceLength_(editor.sequenceLength()) {
    stepCounter_.onChange = [this] { stepCounterChanged(); };
    // Only the first line step of each engine step counts; a pulse's second edge is part of it.
    player_.onStep = [this](const PlayedStep& played) {
        if (played.step.cycleStart)
            takePlayedStep(played.step.tag);
    };
}

SequenceEngine::~SequenceEngine() {
    player_.onStep = nullptr;
    player_.stop();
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
    stopRun();
    indicator_.stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void SequenceEngine::turnOn() {
    const long long periodMs = std::max(periodMs_.number(), 1LL);
    if (periodMs_.number() < 1)
        periodField_.redraw(u"1");
    // A second ON during a run leaves the run alone. A fresh run starts from an empty step value, so
    // its first step always acts on the line (and a single run of an empty editor always ends).
    if (!running_) {
        stepValue_.setText(QString());
        const Nanos period = std::chrono::milliseconds(periodMs);
        running_ = true;
        player_.play(clock_.monotonic() + period,
                     storedSequence_ ? sequenceSteps(editor_.plainText(), !singleRun_, period)
                                     : randomSteps(randomState_, period));
    }
    indicator_.start();
    setControlsLocked(true);
}

void SequenceEngine::turnOff() {
    stopRun();
    indicator_.stop();
    lines_.setIndicator(true);
    stepCounter_.setText(QStringLiteral("0"));
    editor_.setSelection(0, 0);
    lines_.setSignal(false);
    setControlsLocked(false);
}

void SequenceEngine::stopRun() {
    // Steps played before the stop are still taken, in order, before the player returns.
    player_.stop();
    running_ = false;
}

// The player has already set the signal line as the step decided: low for "0", high otherwise, a
// pulse for any other character, and the end step's high and low.
void SequenceEngine::takePlayedStep(std::uint64_t tag) {
    const PlayedStepMeaning meaning = meaningOf(tag);
    if (const auto* bit = std::get_if<RandomStep>(&meaning)) {
        randomState_ = bit->state;
        return;
    }
    const auto& step = std::get<SequenceStep>(meaning);
    stepCounter_.setNumber(static_cast<long long>(step.counter));
    stepValue_.setText(textOf(step.value));
    if (step.passEnds)
        stepCounter_.setText(QStringLiteral("0"));
    if (step.runEnds) {
        lines_.setIndicator(true);
        running_ = false;
        indicator_.stop();
        setControlsLocked(false);
    }
    editor_.setSelection(static_cast<qsizetype>(step.counter) - 1, 1);
}

void SequenceEngine::stepCounterChanged() {
    stepField_.redraw(stepCounter_.text());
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
    sequenceLength_ = editor_.sequenceLength();
    lengthField_.redraw(QString::number(sequenceLength_));
}

void SequenceEngine::setControlsLocked(bool locked) {
    if (onDown_ == locked && controlsEnabled_ == !locked)
        return;
    onDown_ = locked;
    controlsEnabled_ = !locked;
    emit stateChanged();
}

void SequenceEngine::setMode(bool& mode, bool value) {
    if (mode == value)
        return;
    mode = value;
    emit stateChanged();
}

} // namespace vorlen
