#pragma once

#include "Seams.h"

#include <array>
#include <cstddef>
#include <optional>

// How a timing thread waits for a deadline: it sleeps to a little before it and spins the rest. A
// sleeping thread wakes late by however long its machine takes: a few microseconds for a real-time
// thread on a quiet desktop, tens of them on a busy one, now and then a whole millisecond on a
// virtual machine whose processor the host has let go idle. Every microsecond spun is a microsecond of
// a processor, so the window is learned from the wake-ups alone, as the narrowest that costs the run
// little time: it covers at least the 99th percentile of the recent wake-ups (all but the latest
// kBeyond of kRecent), and reaches further where the wake-ups beyond that, taken together, would cost
// more than kAffordedLoss per wake-up on average; then a quarter more and a small margin. So a
// machine that wakes late by milliseconds one time in a hundred (an idle virtual machine) is spun for,
// and one that does so a few times in a thousand (a host that takes the processor away, which no spin
// could help) is not: the latest kIgnored of kRecent are left to chance. A wake-up later than the window
// costs one late edge: one late by no more than the player's bound is absorbed by its interval, a
// later one starts the grid again from itself.
//
// It starts from the lateness this process has already seen (`seen`), which holds until kRelearn
// wake-ups have been seen, and widens at once for any later one among them; from then on the window
// is taken again every kRelearn wake-ups, so a machine that has become prompt (a real-time grant, a
// build that has ended) spins less within a few hundred wake-ups, and one that has become slow spins
// more as soon.
//
// The thread really sleeps in every interval, however late the machine wakes it: the kernel stops a
// real-time thread that runs too long without blocking, and only a wake-up from a real sleep counts.
// So the spin never covers more than half of the time left to the deadline, a thread that comes late
// still sleeps kShortestSleep, and every timed sleep tells the window how late it woke, whether or
// not it could reach where the window begins.
class SpinWindow {
public:
    static constexpr Nanos kMost{2'000'000};
    // The lateness assumed before a single wake-up has been seen.
    static constexpr Nanos kUnknownLateness{400'000};
    // Beyond the lateness followed: the spin's own check of the clock, and wake-ups a little later.
    static constexpr Nanos kMargin{10'000};
    static constexpr std::size_t kRecent = 1024;
    static constexpr std::size_t kBeyond = 10;
    static constexpr std::size_t kIgnored = 5;
    // What the wake-ups later than the window may cost a run, on average per wake-up: a quarter of a
    // microsecond, 0.025 % of a 1 ms step.
    static constexpr Nanos kAffordedLoss{250};
    static constexpr std::size_t kRelearn = 64;
    // The sleep of a thread that comes with less time left than that sleep needs.
    static constexpr Nanos kShortestSleep{20'000};
    // A deadline that has already passed is played without a sleep, unless the thread has been
    // awake this long (steps of no length, or a line that takes longer than its interval to set).
    static constexpr Nanos kLongestAwake{1'000'000};

    // `seen`: the lateness this process has seen lately, where it has seen any. `least`: a window it
    // never goes below, for tests that want the widest spin; none in the programs.
    explicit SpinWindow(Nanos seen = kUnknownLateness, Nanos least = Nanos{0});

    Nanos window() const { return window_; }
    // The lateness the window follows.
    Nanos lateness() const { return followed_; }
    // Where the sleep before `deadline` ends, for a thread that is at `now` and last woke from a real
    // sleep at `lastWake`; none: no sleep, the deadline is played at once.
    std::optional<Nanos> sleepEnd(Nanos now, Nanos deadline, Nanos lastWake) const;
    // A timed sleep that was meant to end at its sleepEnd() ended `lateness` after it.
    void wokeLate(Nanos lateness);

private:
    void follow(Nanos lateness);
    // The lateness the window must cover, from the latest `count` wake-ups.
    Nanos learn(std::size_t count);

    Nanos least_;
    Nanos followed_;
    Nanos window_{0};
    // The latest kRecent wake-ups, oldest overwritten first; `scratch_` is where they are sorted, so
    // nothing is allocated.
    std::array<Nanos::rep, kRecent> recent_{};
    std::array<Nanos::rep, kRecent> scratch_{};
    std::size_t seenCount_ = 0;
};
