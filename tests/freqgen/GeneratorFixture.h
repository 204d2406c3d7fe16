#pragma once

#include "LinePlayer.h"
#include "WaveEngine.h"
#include "sim/RecordingLines.h"
#include "sim/SimField.h"
#include "sim/VirtualTime.h"

#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

// A square-wave generator on virtual time: recorded lines, fields that remember their cells, the
// display pictures the window starts with (period 0, frequency 0, duty 50), and the line player,
// whose timing thread virtual time stands in for.
struct Generator {
    enum class Port { Present, Absent };
    explicit Generator(Port port = Port::Present, Nanos wallStart = Nanos(0)) : time(wallStart) {
        if (port == Port::Absent)
            lines.failOpen();
        time.addTimingLoop(player);
        engine.startUp();
    }

    // Lets time run until the wave has stopped (or a minute has passed); returns that moment, to
    // within the step it moves by.
    Nanos runUntilStopped(Nanos step = 50us) {
        while (engine.running() && time.now() < 1min)
            time.advance(step);
        return time.now();
    }

    // Types a value on the keypad in the given mode after "Del", as a user would.
    void enter(pulmark::EntryMode mode, const std::string& digits) {
        mode == pulmark::EntryMode::Period ? engine.selectPeriodEntry() : engine.selectDutyEntry();
        engine.clearEntry();
        for (const char c : digits)
            engine.appendDigit(c);
    }
    void type(const std::string& digits) {
        for (const char c : digits)
            engine.appendDigit(c);
    }
    // Schedules a click (or any handler) for the event handling due at `ms` milliseconds.
    void at(double ms, std::function<void()> action) {
        time.post(std::chrono::duration_cast<Nanos>(std::chrono::duration<double, std::milli>(ms)),
                  std::move(action));
    }
    // The RTS changes after start-up as (ms, level) pairs.
    std::vector<std::pair<double, int>> signal() const {
        std::vector<std::pair<double, int>> out;
        for (const RecordingLines::Event& e : lines.events())
            if (e.op == RecordingLines::Op::Signal)
                out.emplace_back(std::chrono::duration<double, std::milli>(e.at).count(), e.level ? 1 : 0);
        return out;
    }
    std::vector<std::pair<double, int>> indicator() const {
        std::vector<std::pair<double, int>> out;
        for (const RecordingLines::Event& e : lines.events())
            if (e.op == RecordingLines::Op::Indicator)
                out.emplace_back(std::chrono::duration<double, std::milli>(e.at).count(), e.level ? 1 : 0);
        return out;
    }

    VirtualTime time;
    RecordingLines lines{time};
    SimField period{3, true, QStringLiteral("0")};
    SimField frequency{8, true, QStringLiteral("0")};
    SimField duty{2, true, QStringLiteral("50")};
    LinePlayer player{lines, time, time, time};
    pulmark::WaveEngine engine{lines, time, time, player, period, frequency, duty, QStringLiteral(",")};
};

using Edges = std::vector<std::pair<double, int>>;
