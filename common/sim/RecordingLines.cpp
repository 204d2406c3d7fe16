/*
 * Plays a serial port in memory: the four operations change the line levels and append a
 * timestamped event under one mutex, and trace() and signalTrace() turn the events into text.
 * Those two take no lock, so they must wait until the operating threads have stopped.
 */
#include "RecordingLines.h"

RecordingLines::RecordingLines(const Clock& clock, std::size_t reserve, bool dtrOnOpen)
    : clock_(clock), dtrOnOpen_(dtrOnOpen) {
    // The reserved room is written once here, so a timing thread that records into it never takes a
    // page fault (which waits for the process's memory map, held by any thread mapping memory).
    events_.resize(reserve);
    // clear() keeps the capacity, so the first `reserve` events need no allocation.
    events_.clear();
}

// Called with mutex_ held, since it may change ignored_.
bool RecordingLines::usable() {
    if (isOpen())
        return true;
    ++ignored_;
    return false;
}

bool RecordingLines::open() {
    std::lock_guard lock(mutex_);
    // Opening an open port succeeds without a second event; a vanished port gives false.
    if (openFails_ || vanished_ || open_)
        return open_ && !vanished_;
    open_ = true;
    signal_ = false;
    // This level gets no Indicator event of its own.
    indicator_ = dtrOnOpen_;
    events_.push_back({clock_.monotonic(), Op::Open, false});
    return true;
}

void RecordingLines::close() {
    std::lock_guard lock(mutex_);
    if (!usable())
        return;
    open_ = false;
    signal_ = false;
    indicator_ = false;
    events_.push_back({clock_.monotonic(), Op::Close, false});
}

void RecordingLines::setSignal(bool high) {
    std::lock_guard lock(mutex_);
    if (!usable())
        return;
    signal_ = high;
    events_.push_back({clock_.monotonic(), Op::Signal, high});
}

void RecordingLines::setIndicator(bool high) {
    std::lock_guard lock(mutex_);
    if (!usable())
        return;
    indicator_ = high;
    events_.push_back({clock_.monotonic(), Op::Indicator, high});
}

std::string RecordingLines::trace() const {
    std::string out;
    for (const Event& e : events_) {
        if (!out.empty())
            out += ' ';
        switch (e.op) {
        case Op::Open:
            out += "open";
            break;
        case Op::Close:
            out += "close";
            break;
        case Op::Signal:
            out += e.level ? "S1" : "S0";
            break;
        case Op::Indicator:
            out += e.level ? "I1" : "I0";
            break;
        }
    }
    return out;
}

// A record of "open S0 I1 S1 close" gives "01".
std::string RecordingLines::signalTrace() const {
    std::string out;
    for (const Event& e : events_)
        if (e.op == Op::Signal)
            out += e.level ? '1' : '0';
    return out;
}
