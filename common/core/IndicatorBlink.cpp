/*
 * Sets the indicator line at each timer tick from the parity of the clock's seconds digit.
 */
#include "IndicatorBlink.h"

IndicatorBlink::IndicatorBlink(SerialLines& lines, const Clock& clock, TimerFactory& timers)
    : lines_(lines), clock_(clock), timer_(timers.createTimer()) {
    timer_->setInterval(kIntervalMs);
    timer_->onTimeout = [this] { tick(); };
}

// The level follows the clock rather than toggling, so a late tick cannot invert the pattern.
void IndicatorBlink::tick() {
    secondsDigit_.setNumber(clock_.secondsDigit());
    lines_.setIndicator(secondsDigit_.toInt() % 2 == 1);
}
