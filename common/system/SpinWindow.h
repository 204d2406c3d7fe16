#pragma once

#include "Seams.h"

#include <optional>

// How a timing thread waits for a deadline: it sleeps to a little before it and spins the rest. A
// sleeping thread wakes late by however long its machine takes: a few microseconds on a quiet
// desktop, now and then a whole millisecond on a virtual machine whose idle processor the host has
// put aside. An edge later than its bound restarts the grid, so the spin window follows the machine:
// a wake-up that eats more than half of it widens it at once to twice that lateness (up to kMost),
// and a long calm run narrows it again step by step (down to its least), so a machine that wakes
// promptly spends little time spinning.
//
// The thread really sleeps in every interval, however late the machine wakes it: the kernel stops a
// real-time thread that runs too long without blocking, and only a wake-up from a real sleep counts.
// So the spin never covers more than half of the time left to the deadline, a thread that comes late
// still sleeps kShortestSleep, and every timed sleep tells the window how late it woke, whether or
// not it could reach where the window begins.
class SpinWindow {
public:
    static constexpr Nanos kLeast{200'000};
    static constexpr Nanos kMost{2'000'000};
    // Wake-ups within a quarter of the window, in a row, before it narrows by a quarter.
    static constexpr int kCalmWakes = 1000;
    // The sleep of a thread that comes with less time left than that sleep needs.
    static constexpr Nanos kShortestSleep{20'000};
    // A deadline that has already passed is played without a sleep, unless the thread has been
    // awake this long (steps of no length, or a line that takes longer than its interval to set).
    static constexpr Nanos kLongestAwake{1'000'000};

    // `least` is the narrowest the window gets (at most kMost).
    explicit SpinWindow(Nanos least = kLeast);

    Nanos window() const { return window_; }
    // Where the sleep before `deadline` ends, for a thread that is at `now` and last woke from a real
    // sleep at `lastWake`; none: no sleep, the deadline is played at once.
    std::optional<Nanos> sleepEnd(Nanos now, Nanos deadline, Nanos lastWake) const;
    // A timed sleep that was meant to end at its sleepEnd() ended `lateness` after it.
    void wokeLate(Nanos lateness);

private:
    Nanos least_;
    Nanos window_;
    int calmWakes_ = 0;
};
