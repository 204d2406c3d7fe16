#pragma once

#include "Seams.h"
#include "TimingLoop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One step of what a generator plays on its signal line (RTS).
struct LineStep {
    // The level the line takes when the step begins; none leaves the line as it is.
    std::optional<bool> level;
    // Time from this step's start to the next one's; 0 makes the next step follow at once.
    Nanos length{0};
    // A cycle begins with this step: indicator levels queued for the next cycle are set just before
    // it, and a stop at the end of the cycle ends the run here, without playing it.
    bool cycleStart = false;
    // What the step means to the engine that made it; the player reports it back and never reads it.
    std::uint64_t tag = 0;
    // A step of no length that opens a longer one (a pulse's high before its low) holds its edge to
    // the late-edge bound of that one's length, given here; 0: its own length.
    Nanos boundLength{0};

    Nanos lateBoundLength() const { return boundLength > Nanos{0} ? boundLength : length; }
    bool operator==(const LineStep&) const = default;
};

// The steps of a run, one per call, in order; none ends the run at the moment it was asked for.
// Called on the timing thread with the player locked: it must not call into the player.
using StepSource = std::function<std::optional<LineStep>()>;

// A fixed list of steps, played once, or, with repeatFrom, played on from that index after the last
// step, for ever.
StepSource stepList(std::vector<LineStep> steps, std::optional<std::size_t> repeatFrom = std::nullopt);

// A step as it was played.
struct PlayedStep {
    std::uint64_t index = 0; // 0 for the first step of the run
    LineStep step;
    Nanos scheduled{0}; // its deadline on the monotonic clock
    Nanos played{0};    // when its level was set
};

// How late an edge may come and still leave the grid alone: min(200 µs, 5 % of the interval that
// begins with it).
Nanos lateEdgeBound(Nanos interval);

// The deadline of the step after an edge that was due at `scheduled`, came at `played` and begins an
// interval of `length`. An edge late by no more than lateEdgeBound(length) is absorbed by that
// interval, so the grid (and with it the frequency) holds; a later edge starts the grid again from
// itself. Nothing is made up for, and no interval is shortened by more than the bound.
Nanos deadlineAfter(Nanos scheduled, Nanos played, Nanos length);
// The same for an edge held to the bound of `boundLength` rather than of its own length.
Nanos deadlineAfter(Nanos scheduled, Nanos played, Nanos length, Nanos boundLength);

// Plays a schedule of levels on the signal line at absolute deadlines on the monotonic clock. The
// engine decides what is played, on the GUI thread, and hands the player a source of steps; the
// player's loop (run by a TimingThread, or by virtual time in tests) only keeps the times. Every step
// played is reported once, in order, on the GUI thread through the GuiQueue (onStep), and so is the
// end of a run that ends by itself (onEnd).
//
// Every member except runOnce() and nextDeadline() belongs to the GUI thread.
class LinePlayer final : public TimingLoop {
public:
    LinePlayer(SerialLines& lines, const Clock& clock, InterruptibleWaiter& waiter, GuiQueue& gui);
    // Touches no line and reports nothing more: steps played but not yet reported are dropped, and a
    // delivery already posted to the GUI queue does nothing. A TimingThread running this player must
    // be gone first.
    ~LinePlayer() override;
    LinePlayer(const LinePlayer&) = delete;
    LinePlayer& operator=(const LinePlayer&) = delete;

    // Starts a run whose first step is due at firstAt (monotonic). A run in progress is stopped
    // first, as by stop().
    void play(Nanos firstAt, StepSource source);
    // Ends the run at once: no further line operation comes from the player once this returns, and
    // nothing queued for the next cycle is applied. Steps already played but not yet reported are
    // reported before it returns, so the caller sees every step of the run before its own next line.
    void stop();
    // Ends the run at the start of the next cycle: the cycle in progress is played to its end, and
    // indicator levels queued for that moment are still set; the step that would have begun the next
    // cycle is taken from the source and dropped. onEnd follows.
    void stopAtCycleEnd();
    // Takes back a stop at the end of the cycle that has not yet taken effect.
    void cancelStopAtCycleEnd();
    // Sets the indicator line (DTR) at the start of the next cycle, after any level queued before;
    // while nothing plays, at once.
    void setIndicatorAtCycleStart(bool high);
    bool playing() const;

    std::function<void(const PlayedStep&)> onStep;
    std::function<void()> onEnd;
    // Also told of every step played, just before onStep: for watching how the machine keeps time,
    // never for the run's rules.
    std::function<void(const PlayedStep&)> watchStep;

    std::optional<Nanos> nextDeadline() const override;
    bool runOnce() override;

private:
    struct Report {
        bool end = false;
        PlayedStep step;
    };
    // All with mutex_ held.
    void playDueStep(Nanos now);
    void endRun();
    void report(Report r);
    void deliverReports();

    SerialLines& lines_;
    const Clock& clock_;
    InterruptibleWaiter& waiter_;
    GuiQueue& gui_;

    mutable std::mutex mutex_;
    bool active_ = false;
    StepSource source_;
    Nanos deadline_{0};
    std::uint64_t index_ = 0;
    bool stopAtCycleEnd_ = false;
    std::vector<bool> indicatorAtCycleStart_;
    std::deque<Report> reports_;
    bool deliveryPosted_ = false;
    // Posted deliveries hold it weakly: one that runs after the player is gone does nothing.
    std::shared_ptr<LinePlayer*> self_ = std::make_shared<LinePlayer*>(this);
};
