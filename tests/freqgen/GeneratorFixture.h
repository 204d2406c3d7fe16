#pragma once

#include "WaveEngine.h"
#include "sim/RecordingLines.h"
#include "sim/SimField.h"
#include "sim/VirtualTime.h"

#include <string>
#include <utility>
#include <vector>

// A square-wave generator on virtual time: recorded lines, fields that remember their cells, and
// the display pictures the window starts with (period 0, frequency 0, duty 50).
struct Generator {
    enum class Port { Present, Absent };
    explicit Generator(Port port = Port::Present, Nanos wallStart = Nanos(0)) : time(wallStart) {
        if (port == Port::Absent)
            lines.failOpen();
        engine.startUp();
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
    pulmark::WaveEngine engine{lines, time, time, time, time, period, frequency, duty, QStringLiteral(",")};
};

using Edges = std::vector<std::pair<double, int>>;
