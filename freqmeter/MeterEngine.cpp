#include "MeterEngine.h"

#include "SecondRows.h"

namespace brenlo {

namespace {

const QString kLow = QStringLiteral("0");
const QString kHigh = QStringLiteral("1");

} // namespace

MeterEngine::MeterEngine(PortIo& port, std::uint32_t base, TimerFactory& timers, EventPump& events,
                         Field& frequencyRow, Field& periodRow)
    : port_(port), base_(base), events_(events), frequencyRow_(frequencyRow), periodRow_(periodRow),
      timer1_(timers.createTimer()) {
    input_.onChange = [this] { edit1Change(); };
    timer1_->onTimeout = [this] { timer1Timer(); };
    timer1_->setInterval(1000);
    timer1_->setEnabled(true);
}

MeterEngine::~MeterEngine() = default;

void MeterEngine::formCreate() {
    port_.write(base_ + kModemControl, kDtrOnly);
    // Written without blanking: the row's cells still show the blank glyph.
    frequencyRow_.write(kLow);
}

void MeterEngine::formClose() {
    if (closed_)
        return;
    closed_ = true;
    port_.write(base_ + kLineControl, 0);
    port_.write(base_ + kModemControl, 0);
    if (measuring_)
        setMeasuring(false);
}

void MeterEngine::toolButton4Click() {
    if (closed_)
        return;
    setMeasuring(true);
    if (looping_)
        return;
    looping_ = true;
    // Each pass samples and counts before it lets any other handler run; nothing is drawn here.
    do {
        input_.setText((port_.read(base_ + kModemStatus) & kRingIndicator) ? kHigh : kLow);
        events_.processEvents();
    } while (measuring_);
    looping_ = false;
}

void MeterEngine::toolButton5Click() {
    setMeasuring(false);
}

void MeterEngine::setMeasuring(bool on) {
    measuring_ = on;
    if (onRunStateChanged)
        onRunStateChanged();
}

void MeterEngine::edit1Change() {
    if (input_.text() == kHigh)
        ++pulses_;
}

void MeterEngine::timer1Timer() {
    const SecondRows rows = secondRows(pulses_);
    secondCount_ = pulses_;
    frequencyRow_.redraw(rows.frequency);
    pulses_ = 0;
    periodRow_.redraw(rows.period);
    if (onSecondTick)
        onSecondTick();
}

} // namespace brenlo
