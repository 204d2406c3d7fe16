#pragma once

#include "Field.h"
#include "PortIo.h"
#include "Sampler.h"
#include "SamplingThread.h"
#include "Seams.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

namespace brenlo {

// The frequency meter: between Start and Stop a sampling thread samples the ring-indicator bit
// of the UART's modem status and counts its rising edges; once a second the GUI thread hands the
// count over to the two display rows. Its signals come on the GUI thread, inside the step that caused
// them.
class MeterEngine : public QObject {
    Q_OBJECT
public:
    // base: the UART's first register port (kCom1Base, kCom2Base). clock: the time of each sample.
    // The second tick starts here.
    MeterEngine(PortIo& portIo, std::uint32_t base, const Clock& clock, TimerFactory& timers,
                SamplingThread& samplingThread, Field& frequencyRow, Field& periodRow);
    // Ends a measurement still running.
    ~MeterEngine();

    // Start-up: DTR on through the modem control register, "0" in the frequency row.
    void startUp();
    // Shutdown, once: line control 0, then modem control 0; then a measurement still running
    // ends, after the pass under way.
    void shutDown();
    // Start: sampling begins. While measuring it only repeats the button steps; the sampling goes
    // on without a break and nothing is reset.
    void startMeasuring();
    // Stop: sampling ends after the pass under way.
    void stopMeasuring();
    // The second tick: the count since the last tick goes to both rows and starts again from 0.
    void secondTick();

    // Start is down while measuring, Stop otherwise.
    bool measuring() const { return measuring_; }
    // Exit, About and Help are usable only while stopped.
    bool controlsEnabled() const { return !measuring_; }
    bool closed() const { return closed_; }
    // Rising edges since the last tick, and the count the last tick handed over.
    std::uint64_t pulseCounter() const { return sampler_.pulses(); }
    std::uint64_t secondCount() const { return secondCount_; }
    // How the second the last tick handed over was sampled: the number of samples, and the
    // longest time between two consecutive ones (an edge within a shorter gap cannot be missed).
    std::uint64_t secondSamples() const { return secondSamples_; }
    Nanos secondLongestGap() const { return secondLongestGap_; }
    // Whether the sampling saw that second whole (Sampler::Second::certain); true until a tick says
    // otherwise.
    bool secondCertain() const { return secondCertain_; }
    // The input as last sampled: "0" or "1".
    QString inputState() const;

signals:
    // After Start or Stop changed the run state.
    void stateChanged();
    // After a second tick drew both rows.
    void secondTicked();

private:
    void setMeasuring(bool on);

    PortIo& portIo_;
    const std::uint32_t base_;
    SamplingThread& samplingThread_;
    Field& frequencyRow_;
    Field& periodRow_;
    Sampler sampler_;
    std::unique_ptr<Timer> secondTimer_;
    std::uint64_t secondCount_ = 0;
    std::uint64_t secondSamples_ = 0;
    Nanos secondLongestGap_{0};
    bool secondCertain_ = true;
    bool measuring_ = false;
    bool closed_ = false;
};

} // namespace brenlo
