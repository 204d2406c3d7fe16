#include "PeriodEngine.h"

namespace lunnick {

PeriodEngine::PeriodEngine(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
                           Field& display)
    : lines_(lines), clock_(clock), display_(display), player_(player),
      indicatorLines_(lines, player, IndicatorThroughPlayer::When::AtOnce),
      indicator_(indicatorLines_, clock, timers) {
    // Every change blanks the display first; the key then writes the checked entry back.
    entry_.beforeRangeRule = [this] { display_.write(blankText(display_.cellCount())); };
    player_.onStep = [this](const PlayedStep&) { halfPlayed(); };
}

PeriodEngine::~PeriodEngine() {
    // The player outlives the engine: nothing it still has to report may reach this object.
    player_.onStep = nullptr;
    player_.stop();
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
    // The program ends with its window; no edge or tick may reach the lines after they go low.
    player_.stop();
    indicator_.stop();
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
}

void PeriodEngine::setSignalHigh() {
    lines_.setSignal(true);
}

void PeriodEngine::setSignalLow() {
    lines_.setSignal(false);
}

void PeriodEngine::selectSeconds() {
    unit_ = Unit::Seconds;
    emit stateChanged();
}

void PeriodEngine::selectMinutes() {
    unit_ = Unit::Minutes;
    emit stateChanged();
}

// Neither the line nor the phase flag is touched: the first change comes one half-period later.
// The halves' levels follow the phase flag as it stands now: each half turns it once. ON while
// running (value and unit are locked meanwhile) leaves the run and its rhythm alone.
void PeriodEngine::turnOn() {
    long long value = entry_.number();
    if (value < 1) {
        value = 1;
        display_.redraw(u"1");
    }
    if (!running_) {
        runHalfMs_ = halfPeriodMs(value, unit_);
        const Nanos half = std::chrono::milliseconds(runHalfMs_);
        const bool firstHigh = phase_.toInt() == 0;
        player_.play(clock_.monotonic() + half,
                     stepList({LineStep{firstHigh, half}, LineStep{!firstHigh, half}}, 0));
    }
    indicator_.start();
    setRunning(true);
}

void PeriodEngine::turnOff() {
    // Halves played but not yet reported turn the flag before the line goes low.
    player_.stop();
    indicator_.stop();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    setRunning(false);
}

void PeriodEngine::halfPlayed() {
    long long n = phase_.toInt() + 1;
    if (n == 2)
        n = 0;
    phase_.setNumber(n);
}

void PeriodEngine::setRunning(bool running) {
    running_ = running;
    emit stateChanged();
}

} // namespace lunnick
