#include "MeterEngine.h"

#include "SecondRows.h"

namespace brenlo {

namespace {

const QString kLow = QStringLiteral("0");
const QString kHigh = QStringLiteral("1");

} // namespace

MeterEngine::MeterEngine(PortIo& portIo, std::uint32_t base, TimerFactory& timers, EventPump& events,
                         Field& frequencyRow, Field& periodRow)
    : portIo_(portIo), base_(base), events_(events), frequencyRow_(frequencyRow), periodRow_(periodRow),
      secondTimer_(timers.createTimer()) {
    input_.onChange = [this] { inputChanged(); };
    secondTimer_->onTimeout = [this] { secondTick(); };
    secondTimer_->setInterval(1000);
    secondTimer_->setEnabled(true);
}

MeterEngine::~MeterEngine() = default;

void MeterEngine::startUp() {
    portIo_.write(base_ + kModemControl, kDtrOnly);
    // Written without blanking: the row's cells still show the blank glyph.
    frequencyRow_.write(kLow);
}

void MeterEngine::shutDown() {
    if (closed_)
        return;
    closed_ = true;
    portIo_.write(base_ + kLineControl, 0);
    portIo_.write(base_ + kModemControl, 0);
    if (measuring_)
        setMeasuring(false);
}

void MeterEngine::startMeasuring() {
    if (closed_)
        return;
    setMeasuring(true);
    if (looping_)
        return;
    looping_ = true;
    // Each pass samples and counts before it lets any other handler run; nothing is drawn here.
    do {
        input_.setText((portIo_.read(base_ + kModemStatus) & kRingIndicator) ? kHigh : kLow);
        events_.processEvents();
    } while (measuring_);
    looping_ = false;
}

void MeterEngine::stopMeasuring() {
    setMeasuring(false);
}

void MeterEngine::setMeasuring(bool on) {
    measuring_ = on;
    if (onStateChanged)
        onStateChanged();
}

void MeterEngine::inputChanged() {
    if (input_.text() == kHigh)
        ++pulses_;
}

void MeterEngine::secondTick() {
    const SecondRows rows = secondRows(pulses_);
    secondCount_ = pulses_;
    frequencyRow_.redraw(rows.frequency);
    pulses_ = 0;
    periodRow_.redraw(rows.period);
    if (onSecondTick)
        onSecondTick();
}

} // namespace brenlo
