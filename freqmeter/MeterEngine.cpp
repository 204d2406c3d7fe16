/*
 * Ties the sampling thread, the sampler and the two display rows together. Start and Stop both go
 * through setMeasuring, which puts the sampler's beginRun and endRun around the thread's passes. A
 * timer set up in the constructor takes the sampler's count every 1000 ms, measuring or not, and
 * redraws both rows. The UART's registers are written here only by startUp and shutDown, and after
 * shutDown no measurement can start.
 */
#include "MeterEngine.h"

#include "SecondRows.h"

namespace brenlo {

MeterEngine::MeterEngine(PortIo& portIo, std::uint32_t base, const Clock& clock, TimerFactory& timers,
                         SamplingThread& samplingThread, Field& frequencyRow, Field& periodRow)
    : portIo_(portIo), base_(base), samplingThread_(samplingThread), frequencyRow_(frequencyRow),
      periodRow_(periodRow), sampler_(portIo, base, clock), secondTimer_(timers.createTimer()) {
    secondTimer_->onTimeout = [this] { secondTick(); };
    secondTimer_->setInterval(1000);
    secondTimer_->setEnabled(true);
}

MeterEngine::~MeterEngine() {
    // The passes work on sampler_, a member, so they must end before the members are destroyed.
    if (measuring_)
        samplingThread_.stop();
}

void MeterEngine::startUp() {
    portIo_.write(base_ + kModemControl, kDtrOnly);
    // Written without blanking: the row's cells still show the blank glyph.
    frequencyRow_.write(QStringLiteral("0"));
}

void MeterEngine::shutDown() {
    if (closed_)
        return;
    // Set before setMeasuring emits stateChanged, so a slot that calls startMeasuring then is
    // turned away.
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
}

void MeterEngine::stopMeasuring() {
    setMeasuring(false);
}

// The buttons follow first; the sampling starts or stops only on a real change of the run state.
void MeterEngine::setMeasuring(bool on) {
    const bool was = measuring_;
    measuring_ = on;
    emit stateChanged();
    if (on && !was) {
        sampler_.beginRun();
        samplingThread_.start(sampler_);
    } else if (!on && was) {
        // stop() waits for the pass under way, so endRun never overlaps one.
        samplingThread_.stop();
        sampler_.endRun();
    }
}

QString MeterEngine::inputState() const {
    return sampler_.inputHigh() ? QStringLiteral("1") : QStringLiteral("0");
}

void MeterEngine::secondTick() {
    const Sampler::Second second = sampler_.takeSecond();
    secondCount_ = second.pulses;
    secondSamples_ = second.samples;
    secondLongestGap_ = second.longestGap;
    secondCertain_ = second.certain;
    // A count of 3 gives "3" and, from the head "333,", a period of "333".
    const SecondRows rows = secondRows(secondCount_);
    frequencyRow_.redraw(rows.frequency);
    periodRow_.redraw(rows.period);
    emit secondTicked();
}

} // namespace brenlo
