#pragma once

#include "FieldWriter.h"
#include "PortIo.h"
#include "Seams.h"
#include "TextValue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace brenlo {

// The frequency meter: samples the ring-indicator bit of the UART's modem status in a loop between
// Start and Stop, counts its rising edges, and once a second hands the count over to the two
// display rows.
class MeterEngine {
public:
    // base: the UART's first register port (kCom1Base, kCom2Base). The second tick starts here.
    MeterEngine(PortIo& portIo, std::uint32_t base, TimerFactory& timers, EventPump& events,
                Field& frequencyRow, Field& periodRow);
    ~MeterEngine();

    // Start-up: DTR on through the modem control register, "0" in the frequency row.
    void startUp();
    // Shutdown, once: line control 0, then modem control 0. A measurement running then ends after
    // its current pass, so the program can end with it.
    void shutDown();
    // Start: measures until Stop, running every other handler from inside the loop. From inside a
    // running loop it only repeats the button steps; the loop goes on.
    void startMeasuring();
    // Stop: the running loop ends after its current pass.
    void stopMeasuring();
    // The second tick: the count since the last tick goes to both rows and starts again from 0.
    void secondTick();

    // Start is down while measuring, Stop otherwise.
    bool measuring() const { return measuring_; }
    // Exit, About and Help are usable only while stopped.
    bool controlsEnabled() const { return !measuring_; }
    bool closed() const { return closed_; }
    // Rising edges since the last tick, and the count the last tick handed over.
    std::uint64_t pulseCounter() const { return pulses_; }
    std::uint64_t secondCount() const { return secondCount_; }
    // The input as last sampled: "0" or "1".
    const QString& inputState() const { return input_.text(); }

    // After Start or Stop changed the run state.
    std::function<void()> onStateChanged;
    // After a second tick drew both rows.
    std::function<void()> onSecondTick;

private:
    void inputChanged();
    void setMeasuring(bool on);

    PortIo& portIo_;
    const std::uint32_t base_;
    EventPump& events_;
    Field& frequencyRow_;
    Field& periodRow_;
    std::unique_ptr<Timer> secondTimer_;
    // The change rule of the input state is what turns samples into edges: only a real change
    // from "0" to "1" notifies, and counts.
    TextValue input_{QStringLiteral("0")};
    std::uint64_t pulses_ = 0;
    std::uint64_t secondCount_ = 0;
    bool measuring_ = false;
    bool looping_ = false;
    bool closed_ = false;
};

} // namespace brenlo
