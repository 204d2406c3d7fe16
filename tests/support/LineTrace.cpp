/*
 * Turns the events stored in a RecordingLines into values a test can compare, either the levels of
 * one line as numbers or the whole sequence as text.
 */
#include "LineTrace.h"

#include <chrono>

namespace {

const char* opName(const RecordingLines::Event& e) {
    switch (e.op) {
    case RecordingLines::Op::Open:
        return "open";
    case RecordingLines::Op::Close:
        return "close";
    case RecordingLines::Op::Signal:
        return e.level ? "S1" : "S0";
    case RecordingLines::Op::Indicator:
        return e.level ? "I1" : "I0";
    }
    return "?";
}

} // namespace

LevelChanges levelChanges(const RecordingLines& lines, RecordingLines::Op line, Nanos from) {
    LevelChanges out;
    // An event that repeats the current level still gets its own entry, and one earlier than
    // `from` gets a negative time.
    for (const RecordingLines::Event& e : lines.events())
        if (e.op == line)
            out.emplace_back(std::chrono::duration<double, std::milli>(e.at - from).count(), e.level ? 1 : 0);
    return out;
}

std::string timedTrace(const RecordingLines& lines) {
    std::string out;
    for (const RecordingLines::Event& e : lines.events()) {
        if (!out.empty())
            out += ' ';
        // Dividing a duration by a duration gives a plain count without the fraction, so 1.9 ms
        // prints as 1.
        out += std::to_string(e.at / std::chrono::milliseconds(1)) + ':' + opName(e);
    }
    return out;
}
