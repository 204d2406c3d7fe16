#include "PeriodEngine.h"

#include "Indicator.h"

namespace lunnick {

PeriodEngine::PeriodEngine(SerialLines& lines, Clock& clock, TimerFactory& timers, Field& display)
    : lines_(lines), clock_(clock), display_(display), timer1_(timers.createTimer()),
      timer2_(timers.createTimer()) {
    edit1_.onChange = [this] { edit1Change(); };
    timer1_->onTimeout = [this] { timer1Timer(); };
    timer2_->setInterval(kIndicatorMs);
    timer2_->onTimeout = [this] { timer2Timer(); };
}

std::int64_t PeriodEngine::halfPeriodMs(long long value, Unit unit) {
    return value * (unit == Unit::Seconds ? 500 : 30000);
}

void PeriodEngine::formCreate() {
    // The port opens with DTR low; the resting levels are set here, as in every generator.
    lines_.open();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    display_.write(u"0");
}

void PeriodEngine::formClose() {
    lines_.setIndicator(false);
    lines_.setSignal(false);
    lines_.close();
    // The program ends with its window; no tick may reach the closed port meanwhile.
    timer1_->stop();
    timer2_->stop();
}

void PeriodEngine::appendDigit(char digit) {
    edit1_.setText(edit1_.text() + QChar::fromLatin1(digit));
    display_.redraw(edit1_.text());
}

void PeriodEngine::clearEntry() {
    edit1_.setText(QStringLiteral("0"));
    display_.redraw(u"0");
}

// Out of range, an entry silently becomes "0": the reset notifies once more, finds "0" and stops.
void PeriodEngine::edit1Change() {
    display_.write(blankText(display_.cellCount()));
    const long long value = edit1_.toInt();
    if (value > kMaxValue || value < 1)
        edit1_.setText(QStringLiteral("0"));
}

void PeriodEngine::toolButton4Click() {
    lines_.setSignal(true);
}

void PeriodEngine::toolButton5Click() {
    lines_.setSignal(false);
}

void PeriodEngine::toolButton7Click() {
    unit_ = Unit::Seconds;
    stateChanged();
}

void PeriodEngine::toolButton8Click() {
    unit_ = Unit::Minutes;
    stateChanged();
}

// Neither the line nor the phase flag is touched: the first change comes one half-period later.
// ON while running sets the same interval and starts a started timer, which leaves the rhythm alone.
void PeriodEngine::speedButton1Click() {
    long long value = edit1_.toInt();
    if (value < 1) {
        value = 1;
        display_.redraw(u"1");
    }
    timer1_->setInterval(halfPeriodMs(value, unit_));
    timer1_->start();
    timer2_->start();
    setRunning(true);
}

void PeriodEngine::speedButton2Click() {
    timer1_->stop();
    timer2_->stop();
    lines_.setSignal(false);
    lines_.setIndicator(true);
    setRunning(false);
}

void PeriodEngine::timer1Timer() {
    long long n = label1_.toInt() + 1;
    if (n == 2)
        n = 0;
    label1_.setNumber(n);
    lines_.setSignal(n != 0);
}

void PeriodEngine::timer2Timer() {
    indicatorTick(clock_, label2_, lines_);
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
