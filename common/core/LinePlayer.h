#pragma once

#include "Seams.h"
#include "TimingLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
// Called on the timing thread: it must not call into the player, and allocates nothing.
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

// A queue of fixed capacity between one thread that pushes and one that pops, neither ever waiting
// for the other and nothing allocated after it is made.
template <typename T, std::size_t Capacity> class HandOver {
public:
    HandOver() : slots_(std::make_unique<T[]>(Capacity)) {}
    // False, and nothing pushed, when it is full.
    bool push(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity)
            return false;
        slots_[tail % Capacity] = item;
        tail_.store(tail + 1, std::memory_order_seq_cst);
        return true;
    }
    std::optional<T> pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_seq_cst))
            return std::nullopt;
        T item = std::move(slots_[head % Capacity]);
        head_.store(head + 1, std::memory_order_release);
        return item;
    }
    // How many more it takes now; exact for the pushing thread, a lower bound for any other.
    std::size_t room() const {
        return Capacity - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire));
    }
    bool empty() const { return room() == Capacity; }

private:
    std::unique_ptr<T[]> slots_;
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

// Plays a schedule of levels on the signal line at absolute deadlines on the monotonic clock. The
// engine decides what is played, on the GUI thread, and hands the player a source of steps; the
// player's loop (run by a TimingThread, or by virtual time in tests) only keeps the times. Every step
// played is reported once, in order, on the GUI thread (onStep), and so is the end of a run that ends
// by itself (onEnd).
//
// The timing thread never waits for the GUI thread: it takes no lock, allocates nothing and hands its
// reports over through a queue with room for kReports of them, about sixteen seconds of 1 ms steps,
// so a GUI thread held up by a repaint, a swap or a busy machine only catches up later. Should it fall
// that far behind, the next step waits for room: a step is never played without being reported. The
// GUI thread's commands reach the timing thread the same way; only stop() (and play(), which stops
// first) waits for the timing thread, for the few microseconds it may be setting a line.
//
// Every member except runOnce() and nextDeadline() belongs to the GUI thread.
class LinePlayer final : public TimingLoop {
public:
    static constexpr std::size_t kReports = 16384;
    static constexpr std::size_t kCommands = 256;

    LinePlayer(SerialLines& lines, const Clock& clock, InterruptibleWaiter& waiter, GuiQueue& gui);
    // Touches no line and reports nothing more: steps played but not yet reported are dropped. A
    // TimingThread running this player must be gone first.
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
    // Sets the indicator line at once: while a run plays, the timing thread sets it between two
    // steps, so the GUI thread never holds the lines while the timing thread needs them.
    void setIndicator(bool high);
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
    // The timing thread's side, each inside a step (enter() to leave()).
    bool enter();
    void leave();
    // Sets the levels asked for at once; true when there were any.
    bool takeIndicatorNow();
    void playDueStep(Nanos now);
    void setQueuedIndicators();
    void endRun();
    void report(const Report& r);
    // The GUI thread's side.
    void halt();
    void retire(bool endedByItself);
    template <typename Queue> void push(Queue& queue, bool high);
    void deliverReports();

    SerialLines& lines_;
    const Clock& clock_;
    InterruptibleWaiter& waiter_;

    // The run (source, index) is the timing thread's while a run is on and halt_ is clear, the GUI
    // thread's once halt() has returned.
    StepSource source_;
    std::uint64_t index_ = 0;
    std::atomic<Nanos::rep> deadline_{0};
    std::atomic<bool> active_{false};
    std::atomic<bool> stopAtCycleEnd_{false};
    // Asked by the GUI thread, seen by the timing thread before it touches the run.
    std::atomic<bool> halt_{true};
    std::atomic<bool> inside_{false};
    // A run was started and not yet retired: the GUI thread's own.
    bool claimed_ = false;

    // Indicator levels from the GUI thread: to be set at once, and at the start of the next cycle.
    HandOver<bool, kCommands> indicatorNow_;
    HandOver<bool, kCommands> indicatorAtCycleStart_;
    HandOver<Report, kReports> reports_;
    std::atomic<bool> deliveryAsked_{false};
    // The handlers may close the window that owns the player: a delivery checks it is still there.
    std::shared_ptr<LinePlayer*> self_ = std::make_shared<LinePlayer*>(this);
    std::unique_ptr<GuiWakeup> delivery_;
};

// The lines as a generator's indicator tick sees them beside its line player: DTR through the player
// (at once, or where the next cycle begins), so that while a run plays only the timing thread drives
// the lines; everything else straight to the port.
class IndicatorThroughPlayer final : public SerialLines {
public:
    enum class When { AtOnce, AtCycleStart };

    IndicatorThroughPlayer(SerialLines& lines, LinePlayer& player, When when)
        : lines_(lines), player_(player), when_(when) {}
    bool open() override { return lines_.open(); }
    void close() override { lines_.close(); }
    void setSignal(bool high) override { lines_.setSignal(high); }
    void setIndicator(bool high) override {
        if (when_ == When::AtOnce)
            player_.setIndicator(high);
        else
            player_.setIndicatorAtCycleStart(high);
    }

private:
    SerialLines& lines_;
    LinePlayer& player_;
    When when_;
};
