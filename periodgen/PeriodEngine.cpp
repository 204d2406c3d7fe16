#include "PeriodEngine.h"

namespace lunnick {

PeriodEngine::PeriodEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Field& display)
    : lines_(lines), display_(display), halfPeriodTimer_(timers.createTimer()),
      indicator_(lines, clock, timers) {
    // Every change blanks the display first; the key then writes the checked entry back.
    entry_.beforeRangeRule = [this] { display_.write(blankText(display_.cellCount())); };
    halfPeriodTimer_->onTimeout = [this] { halfPeriodTick(); };
}

std::int64_t PeriodEngine::halfPeriodMs(long long value, Unit unit) {
    return value * (unit == Unit::Seconds ? 500 : 30000);
}

void PeriodEngine::startUp() {
    // The port opens with DTR low; the resting levels are set here, as in every generator.
    lines_.open();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    display_.write(u"0");
}

void PeriodEngine::shutDown() {
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
    // The program ends with its window; no tick may reach the closed port meanwhile.
    halfPeriodTimer_->stop();
    indicator_.stop();
}

void PeriodEngine::setSignalHigh() {
    lines_.setSignal(true);
}

void PeriodEngine::setSignalLow() {
    lines_.setSignal(false);
}

void PeriodEngine::selectSeconds() {
    unit_ = Unit::Seconds;
    stateChanged();
}

void PeriodEngine::selectMinutes() {
    unit_ = Unit::Minutes;
    stateChanged();
}

// Neither the line nor the phase flag is touched: the first change comes one half-period later.
// ON while running sets the same interval and starts a started timer, which leaves the rhythm alone.
void PeriodEngine::turnOn() {
    long long value = entry_.number();
    if (value < 1) {
        value = 1;
        display_.redraw(u"1");
    }
    halfPeriodTimer_->setInterval(halfPeriodMs(value, unit_));
    halfPeriodTimer_->start();
    indicator_.start();
    setRunning(true);
}

void PeriodEngine::turnOff() {
    halfPeriodTimer_->stop();
    indicator_.stop();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    setRunning(false);
}

void PeriodEngine::halfPeriodTick() {
    long long n = phase_.toInt() + 1;
    if (n == 2)
        n = 0;
    phase_.setNumber(n);
    lines_.setSignal(n != 0);
}

void PeriodEngine::setRunning(bool running) {
    running_ = running;
    stateChanged();
}

void PeriodEngine::stateChanged() {
    if (onStateChanged)
        onStateChanged();
}

} // namespace lunnick
