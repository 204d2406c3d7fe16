#include "WaveEngine.h"

#include "WaveNumbers.h"

#include <utility>

namespace pulmark {

namespace {
constexpr int kMaxPeriodMs = 500;
// Below 2 ms there is no wave to show a frequency for; ON runs such an entry as 2 ms.
constexpr int kMinWavePeriodMs = 2;
constexpr int kMaxDutyPercent = 99;
} // namespace

WaveEngine::WaveEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Waiter& waiter,
                       EventPump& events, Field& periodField, Field& frequencyField, Field& dutyField,
                       QString decimalSeparator)
    : lines_(lines), clock_(clock), waiter_(waiter), events_(events), periodField_(periodField),
      frequencyField_(frequencyField), dutyField_(dutyField), decimalSeparator_(std::move(decimalSeparator)),
      indicator_(lines, clock, timers), periodMs_(QStringLiteral("0"), kMaxPeriodMs),
      dutyPercent_(QStringLiteral("50"), kMaxDutyPercent) {
    // Before the range rule the period is redrawn as typed and the frequency blanked; after it the
    // frequency of the period as typed is written.
    periodMs_.beforeRangeRule = [this] {
        periodField_.redraw(periodMs_.text());
        frequencyField_.write(blankText(frequencyField_.cellCount()));
    };
    periodMs_.afterRangeRule = [this](long long typed) { periodChanged(typed); };
    dutyPercent_.afterRangeRule = [this](long long typed) { dutyChanged(typed); };
}

void WaveEngine::startUp() {
    // Opening raises the indicator and leaves the signal low; the indicator is set again all the same.
    lines_.open();
    lines_.setIndicator(true);
}

bool WaveEngine::requestClose() {
    closeRequested_ = true;
    if (loopDepth_ > 0) {
        offDown_ = true;
        stateChanged();
        return false;
    }
    shutDown();
    return true;
}

void WaveEngine::shutDown() {
    if (shutDownDone_)
        return;
    shutDownDone_ = true;
    indicator_.stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void WaveEngine::turnOn() {
    if (closeRequested_) {
        // The program is on its way out; a late ON must not hold it in a new loop. OFF stays down.
        stateChanged();
        return;
    }
    offDown_ = false;
    int period = static_cast<int>(periodMs_.number());
    if (period < kMinWavePeriodMs) {
        periodField_.redraw(QString::number(kMinWavePeriodMs));
        frequencyField_.redraw(frequencyText(kMinWavePeriodMs, decimalSeparator_));
        period = kMinWavePeriodMs;
    }
    if (dutyPercent_.number() == 0) {
        dutyPercent_.setText(QStringLiteral("1"));
        dutyField_.redraw(QStringLiteral("1"));
        highPercent_.setText(QStringLiteral("1"));
        lowPercent_.setText(QStringLiteral("99"));
    }
    highMs_.setNumber(halfTimeMs(static_cast<int>(highPercent_.toInt()), period));
    lowMs_.setNumber(halfTimeMs(static_cast<int>(lowPercent_.toInt()), period));
    const int high = static_cast<int>(highMs_.toInt());
    const int low = static_cast<int>(lowMs_.toInt());
    lines_.setIndicator(true);
    indicator_.start();
    controlsEnabled_ = false;
    stateChanged();

    ++loopDepth_;
    runWave(high, low);
    --loopDepth_;
    if (loopDepth_ == 0 && closeRequested_ && onCloseReady)
        onCloseReady();
}

void WaveEngine::runWave(int highMs, int lowMs) {
    const Nanos high = std::chrono::milliseconds(highMs);
    const Nanos low = std::chrono::milliseconds(lowMs);
    Nanos next = clock_.monotonic();
    do {
        next = startHalf(true, next, high);
        waiter_.waitUntil(next);
        next = startHalf(false, next, low);
        waiter_.waitUntil(next);
        events_.processEvents();
    } while (!offDown_);
}

Nanos WaveEngine::startHalf(bool level, Nanos scheduledStart, Nanos length) {
    lines_.setSignal(level);
    const Nanos now = clock_.monotonic();
    return (now - scheduledStart > kScheduleTolerance ? now : scheduledStart) + length;
}

void WaveEngine::turnOff() {
    offDown_ = true;
    lines_.setSignal(false);
    lines_.setIndicator(true);
    indicator_.stop();
    controlsEnabled_ = true;
    stateChanged();
}

void WaveEngine::setSignalHigh() {
    lines_.setSignal(true);
}

void WaveEngine::setSignalLow() {
    lines_.setSignal(false);
}

void WaveEngine::appendDigit(char digit) {
    (mode_ == EntryMode::Period ? periodMs_ : dutyPercent_).appendDigit(digit);
}

void WaveEngine::clearEntry() {
    (mode_ == EntryMode::Period ? periodMs_ : dutyPercent_).clear();
}

void WaveEngine::selectPeriodEntry() {
    mode_ = EntryMode::Period;
    stateChanged();
}

void WaveEngine::selectDutyEntry() {
    mode_ = EntryMode::Duty;
    stateChanged();
}

void WaveEngine::periodChanged(long long typed) {
    if (typed > kMaxPeriodMs || typed < kMinWavePeriodMs)
        frequencyField_.write(u"0");
    else
        frequencyField_.write(frequencyText(static_cast<int>(typed), decimalSeparator_));
}

void WaveEngine::dutyChanged(long long typed) {
    dutyField_.redraw(dutyPercent_.text());
    highPercent_.setText(dutyPercent_.text());
    // After a rejected entry this is 100 minus the rejected value; ON replaces it before use.
    lowPercent_.setNumber(100 - typed);
}

void WaveEngine::stateChanged() {
    if (onStateChanged)
        onStateChanged();
}

} // namespace pulmark
