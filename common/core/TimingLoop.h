#pragma once

#include "Seams.h"

#include <optional>

// The loop of a timing thread, as the thread (TimingThread, in the programs) or virtual time (in
// tests) runs it.
class TimingLoop {
public:
    virtual ~TimingLoop() = default;
    // When the loop has something to do next; none while it is idle.
    virtual std::optional<Nanos> nextDeadline() const = 0;
    // Sleeps until the next deadline, unless woken first, and does what has fallen due. Returns
    // false at once, without sleeping, when the loop is idle.
    virtual bool runOnce() = 0;
};
