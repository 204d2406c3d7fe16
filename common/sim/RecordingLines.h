#pragma once

#include "Seams.h"

#include <mutex>
#include <string>
#include <vector>

// Simulated serial lines that record every operation that reached an open port, stamped with a
// clock (virtual in tests, the monotonic clock in benchmarks). It can stand for an absent or busy
// port (open fails) and for a port that vanishes mid-run (operations start failing). Like the real
// lines, it takes operations from the GUI thread and a timing thread at once; its record is read
// once they have stopped.
class RecordingLines final : public SerialLines {
public:
    enum class Op { Open, Close, Signal, Indicator };
    struct Event {
        Nanos at;
        Op op;
        bool level; // for Signal and Indicator
        bool operator==(const Event&) const = default;
    };

    // dtrOnOpen: the level DTR takes at open, as the build's real lines are configured.
    explicit RecordingLines(const Clock& clock, std::size_t reserve = 0, bool dtrOnOpen = true);

    bool open() override;
    void close() override;
    void setSignal(bool high) override;
    void setIndicator(bool high) override;

    // The port cannot be opened (absent, or held by another program).
    void failOpen() { openFails_ = true; }
    // The port disappears: from now on every operation fails and is not recorded.
    void vanish() {
        std::lock_guard lock(mutex_);
        vanished_ = true;
    }

    bool isOpen() const { return open_ && !vanished_; }
    // The level of each line as the serial driver holds it: both low while the port is closed (the
    // driver drops them at the last close), RTS low and DTR as configured once it is open, then the
    // last level driven.
    bool signal() const { return signal_; }
    bool indicator() const { return indicator_; }
    const std::vector<Event>& events() const { return events_; }
    // Operations attempted while the port was closed or gone; they had no effect.
    int ignored() const { return ignored_; }
    // The events as a compact string, e.g. "open S0 I1 S1 close" (S = RTS, I = DTR).
    std::string trace() const;
    // Just the signal-line levels, "0101…", one per recorded RTS operation.
    std::string signalTrace() const;
    void clear() { events_.clear(); }

private:
    bool usable();

    const Clock& clock_;
    std::mutex mutex_;
    std::vector<Event> events_;
    bool open_ = false;
    bool dtrOnOpen_;
    bool openFails_ = false;
    bool vanished_ = false;
    bool signal_ = false;
    bool indicator_ = false;
    int ignored_ = 0;
};
