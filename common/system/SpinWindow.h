#pragma once

#include "Seams.h"

// How long before a deadline a timing thread stops sleeping and spins. A sleeping thread wakes late
// by however long its machine takes: a few microseconds on a quiet desktop, now and then a whole
// millisecond on a virtual machine whose idle processor the host has put aside. An edge later than
// its bound restarts the grid, so the window follows the machine: a wake-up that eats more than half
// of it widens it at once to twice that lateness (up to kMost), and a long calm run narrows it again
// step by step (down to kLeast), so a machine that wakes promptly spends little time spinning.
class SpinWindow {
public:
    static constexpr Nanos kLeast{200'000};
    static constexpr Nanos kMost{2'000'000};
    // Wake-ups within a quarter of the window, in a row, before it narrows by a quarter.
    static constexpr int kCalmWakes = 1000;

    Nanos window() const { return window_; }
    // A timed sleep meant to end where the window begins ended `lateness` after that.
    void wokeLate(Nanos lateness);

private:
    Nanos window_ = kLeast;
    int calmWakes_ = 0;
};
