#include "WaveEngine.h"

#include "Indicator.h"
#include "WaveNumbers.h"

#include <utility>

namespace pulmark {

namespace {
constexpr int kIndicatorIntervalMs = 1000;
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
      timer1_(timers.createTimer()) {
    timer1_->setInterval(kIndicatorIntervalMs);
    timer1_->onTimeout = [this] { timer1Timer(); };
    edit1_.onChange = [this] { edit1Change(); };
    edit2_.onChange = [this] { edit2Change(); };
}

void WaveEngine::formCreate() {
    // Opening raises the indicator and leaves the signal low; the indicator is set again all the same.
    lines_.open();
    lines_.setIndicator(true);
}

bool WaveEngine::formClose() {
    closeRequested_ = true;
    if (loopDepth_ > 0) {
        offDown_ = true;
        controlsChanged();
        return false;
    }
    shutdown();
    return true;
}

void WaveEngine::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    timer1_->stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void WaveEngine::speedButton1Click() {
    if (closeRequested_) {
        // The program is on its way out; a late ON must not hold it in a new loop. OFF stays down.
        controlsChanged();
        return;
    }
    offDown_ = false;
    int period = static_cast<int>(edit1_.toInt());
    if (period < kMinWavePeriodMs) {
        periodField_.redraw(QString::number(kMinWavePeriodMs));
        frequencyField_.redraw(frequencyText(kMinWavePeriodMs, decimalSeparator_));
        period = kMinWavePeriodMs;
    }
    if (edit2_.toInt() == 0) {
        edit2_.setText(QStringLiteral("1"));
        dutyField_.redraw(QStringLiteral("1"));
        label4_.setText(QStringLiteral("1"));
        label5_.setText(QStringLiteral("99"));
    }
    label8_.setNumber(halfTimeMs(static_cast<int>(label4_.toInt()), period));
    label9_.setNumber(halfTimeMs(static_cast<int>(label5_.toInt()), period));
    const int highMs = static_cast<int>(label8_.toInt());
    const int lowMs = static_cast<int>(label9_.toInt());
    lines_.setIndicator(true);
    timer1_->start();
    entryEnabled_ = false;
    controlsChanged();

    ++loopDepth_;
    runWave(highMs, lowMs);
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

void WaveEngine::speedButton2Click() {
    offDown_ = true;
    lines_.setSignal(false);
    lines_.setIndicator(true);
    timer1_->stop();
    entryEnabled_ = true;
    controlsChanged();
}

void WaveEngine::timer1Timer() {
    indicatorTick(clock_, label1_, lines_);
}

void WaveEngine::toolButton4Click() {
    lines_.setSignal(true);
}

void WaveEngine::toolButton5Click() {
    lines_.setSignal(false);
}

void WaveEngine::appendDigit(char digit) {
    TextValue& field = mode_ == EntryMode::Period ? edit1_ : edit2_;
    field.setText(field.text() + QLatin1Char(digit));
}

void WaveEngine::button11Click() {
    (mode_ == EntryMode::Period ? edit1_ : edit2_).setText(QStringLiteral("0"));
}

void WaveEngine::speedButton3Click() {
    mode_ = EntryMode::Period;
    controlsChanged();
}

void WaveEngine::speedButton4Click() {
    mode_ = EntryMode::Duty;
    controlsChanged();
}

void WaveEngine::edit1Change() {
    periodField_.redraw(edit1_.text());
    frequencyField_.write(blankText(frequencyField_.cellCount()));
    const long long v = edit1_.toInt();
    if (v > kMaxPeriodMs || v < 1)
        edit1_.setText(QStringLiteral("0"));
    if (v > kMaxPeriodMs || v < kMinWavePeriodMs)
        frequencyField_.write(u"0");
    else
        frequencyField_.write(frequencyText(static_cast<int>(v), decimalSeparator_));
}

void WaveEngine::edit2Change() {
    const long long v = edit2_.toInt();
    if (v > kMaxDutyPercent || v < 1)
        edit2_.setText(QStringLiteral("0"));
    dutyField_.redraw(edit2_.text());
    label4_.setText(edit2_.text());
    // After a rejected entry this is 100 minus the rejected value; ON replaces it before use.
    label5_.setNumber(100 - v);
}

void WaveEngine::controlsChanged() {
    if (onControlsChanged)
        onControlsChanged();
}

} // namespace pulmark
