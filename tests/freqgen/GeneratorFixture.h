#pragma once

#include "Keys.h"
#include "LineTrace.h"
#include "WaveEngine.h"
#include "sim/SimField.h"
#include "sim/VirtualRig.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

using namespace std::chrono_literals;

// A square-wave generator on virtual time: recorded lines, fields that remember their cells, and the
// display pictures the window starts with (period 0, frequency 0, duty 50).
struct Generator : VirtualRig {
    explicit Generator(Nanos wallStart = Nanos(0)) : VirtualRig(wallStart) { engine.startUp(); }

    // Lets time run until the wave has stopped (or a minute has passed); returns that moment, to
    // within the step it moves by.
    Nanos runUntilStopped(Nanos step = 50us) {
        return time.advanceWhile([this] { return engine.running(); }, step, 1min);
    }

    // Presses keys as a user would: digits, 'D' for "Del", 'f' for "f [ms]", '%' for "%".
    void press(std::string_view keys) {
        typeKeys(engine, keys, {{'f', [this] { engine.selectPeriodEntry(); }}, {'%', [this] {
                                                                                    engine.selectDutyEntry();
                                                                                }}});
    }
    // Types a value in the given mode after "Del".
    void enter(pulmark::EntryMode mode, const std::string& digits) {
        press((mode == pulmark::EntryMode::Period ? "fD" : "%D") + digits);
    }
    // Schedules a click (or any handler) for the event handling due at `ms` milliseconds.
    void at(double ms, std::function<void()> action) {
        time.post(std::chrono::duration_cast<Nanos>(std::chrono::duration<double, std::milli>(ms)),
                  std::move(action));
    }
    LevelChanges signal() const { return levelChanges(lines, RecordingLines::Op::Signal); }
    LevelChanges indicator() const { return levelChanges(lines, RecordingLines::Op::Indicator); }

    SimField period{3, true, QStringLiteral("0")};
    SimField frequency{8, true, QStringLiteral("0")};
    SimField duty{2, true, QStringLiteral("50")};
    pulmark::WaveEngine engine{lines, time, time, player, period, frequency, duty, QStringLiteral(",")};
};
