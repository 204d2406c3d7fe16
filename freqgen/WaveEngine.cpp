#include "WaveEngine.h"

#include "WaveNumbers.h"

#include <utility>

namespace pulmark {

namespace {
// Below 2 ms there is no wave to show a frequency for; ON runs such an entry as 2 ms.
constexpr int kMinWavePeriodMs = 2;
} // namespace

WaveEngine::WaveEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
                       Field& periodField, Field& frequencyField, Field& dutyField, QString decimalSeparator)
    : lines_(lines), clock_(clock), player_(player),
      indicatorLines_(lines, player, IndicatorThroughPlayer::When::AtCycleStart), periodField_(periodField),
      frequencyField_(frequencyField), dutyField_(dutyField), decimalSeparator_(std::move(decimalSeparator)),
      indicator_(indicatorLines_, clock, timers), periodMs_(QStringLiteral("0"), kMaxPeriodMs),
      dutyPercent_(QStringLiteral("50"), kMaxDutyPercent) {
    // Before the range rule the period is redrawn as typed and the frequency blanked; after it the
    // frequency of the period as typed is written.
    periodMs_.beforeRangeRule = [this] {
        periodField_.redraw(periodMs_.text());
        frequencyField_.write(blankText(frequencyField_.cellCount()));
    };
    periodMs_.afterRangeRule = [this](long long typed) { periodChanged(typed); };
    dutyPercent_.afterRangeRule = [this](long long typed) { dutyChanged(typed); };
    player_.onEnd = [this] { waveEnded(); };
}

WaveEngine::~WaveEngine() {
    player_.onEnd = nullptr;
    player_.stop();
}

void WaveEngine::startUp() {
    // Opening raises the indicator and leaves the signal low; the indicator is set again all the same.
    lines_.open();
    lines_.setIndicator(true);
}

bool WaveEngine::requestClose() {
    closeRequested_ = true;
    if (running_) {
        offDown_ = true;
        player_.stopAtCycleEnd();
        emit stateChanged();
        return false;
    }
    shutDown();
    return true;
}

void WaveEngine::shutDown() {
    if (shutDownDone_)
        return;
    shutDownDone_ = true;
    player_.stop();
    indicator_.stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void WaveEngine::turnOn() {
    if (closeRequested_) {
        // The program is on its way out; a late ON must not start a wave. OFF stays down.
        emit stateChanged();
        return;
    }
    offDown_ = false;
    int period = static_cast<int>(periodMs_.number());
    if (period < kMinWavePeriodMs) {
        periodField_.redraw(QString::number(kMinWavePeriodMs));
        frequencyField_.write(blankText(frequencyField_.cellCount()));
        showFrequency(frequencyText(kMinWavePeriodMs, decimalSeparator_));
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
    // While running, the entry is locked, so the times are the ones playing: the wave goes on, an OFF
    // pressed in this cycle is taken back and the indicator rises where the next cycle begins.
    indicatorLines_.setIndicator(true);
    indicator_.start();
    controlsEnabled_ = false;
    offPending_ = false;
    player_.cancelStopAtCycleEnd();
    emit stateChanged();
    if (!running_)
        startWave();
}

void WaveEngine::startWave() {
    running_ = true;
    const LineStep high{true, std::chrono::milliseconds(highMs_.toInt()), true};
    const LineStep low{false, std::chrono::milliseconds(lowMs_.toInt()), false};
    player_.play(clock_.monotonic(), stepList({high, low}, 0));
}

void WaveEngine::waveEnded() {
    running_ = false;
    if (!offDown_) {
        // An ON came after the last cycle had ended but before its end was reported here.
        startWave();
        return;
    }
    if (std::exchange(offPending_, false))
        stopSteps();
    else
        indicator_.stop();
    if (closeRequested_)
        emit closeReady();
}

void WaveEngine::turnOff() {
    offDown_ = true;
    if (running_) {
        offPending_ = true;
        player_.stopAtCycleEnd();
        emit stateChanged();
        return;
    }
    stopSteps();
}

void WaveEngine::stopSteps() {
    lines_.setSignal(false);
    lines_.setIndicator(true);
    indicator_.stop();
    controlsEnabled_ = true;
    emit stateChanged();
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
    emit stateChanged();
}

void WaveEngine::selectDutyEntry() {
    mode_ = EntryMode::Duty;
    emit stateChanged();
}

void WaveEngine::periodChanged(long long typed) {
    if (typed > kMaxPeriodMs || typed < kMinWavePeriodMs)
        showFrequency(QStringLiteral("0"));
    else
        showFrequency(frequencyText(static_cast<int>(typed), decimalSeparator_));
}

// Written after the field was blanked.
void WaveEngine::showFrequency(const QString& text) {
    frequencyShown_ = text;
    frequencyField_.write(text);
}

void WaveEngine::dutyChanged(long long typed) {
    dutyField_.redraw(dutyPercent_.text());
    highPercent_.setText(dutyPercent_.text());
    // After a rejected entry this is 100 minus the rejected value; ON replaces it before use.
    lowPercent_.setNumber(100 - typed);
}

} // namespace pulmark
