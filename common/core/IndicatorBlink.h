#pragma once

#include "Seams.h"
#include "TextValue.h"

#include <cstdint>
#include <memory>

// The indicator of a running generator: a 1000 ms timer whose tick samples the clock's seconds
// digit and sets DTR high in odd, low in even seconds. The generator starts and stops it with its
// run and sets the resting level itself.
class IndicatorBlink {
public:
    static constexpr std::int64_t kIntervalMs = 1000;

    // The timer is made here, so an owner's member order is the order its timers are made in.
    IndicatorBlink(SerialLines& lines, const Clock& clock, TimerFactory& timers);

    void start() { timer_->start(); }
    void stop() { timer_->stop(); }
    void tick();

    const Timer& timer() const { return *timer_; }
    // The digit the last tick sampled.
    const TextValue& secondsDigit() const { return secondsDigit_; }

private:
    SerialLines& lines_;
    const Clock& clock_;
    std::unique_ptr<Timer> timer_;
    TextValue secondsDigit_{QStringLiteral("0")};
};
