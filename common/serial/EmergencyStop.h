#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// What must be undone however a program ends (a signal that the event loop does not answer in time,
// a fatal signal, exit() called from deep inside a library): the lines of a port dropped, then its
// lock file removed. Each owner of such a thing adds a step once; the steps run at most once per
// process, lines before locks. Everything here is async-signal-safe and takes no lock: a step works
// only on raw descriptors and on paths kept in static storage, and claims what it undoes with an
// atomic flag that the orderly way of letting go claims as well, so nothing is undone twice.
// Plain POSIX, no Qt.
namespace emergency {

enum class Phase { Lines, Locks };
using Step = void (*)() noexcept;

// Adds a step (one already added is not added again); false when the table is full.
bool addStep(Phase phase, Step step) noexcept;

// Runs every step added, lines first; later calls do nothing.
void runSteps() noexcept;

// From now on the steps run however else the process ends: on every signal whose default action
// would end it and that is still left at that default (a fault, abort(), SIGQUIT, SIGPIPE...; the
// termination signals that have a handler of their own, and those ignored since before exec, are
// left as they are), on a stack of their own in the calling thread so that its overflowed stack
// still gets them run, and then the signal again with its default action (a core dump where
// enabled); and at exit(), which libraries call where they give up (Qt when its display goes away).
// Exit handlers run last registered first: call this after whatever must be let go of after the
// steps. Later calls do nothing.
void runStepsOnFatalSignalsAndExit() noexcept;

// Waits until users is 0, at most kUseWaitNanoseconds, since a use that the waiting signal handler
// itself interrupted cannot end meanwhile. Async-signal-safe.
inline constexpr long kUseWaitNanoseconds = 100'000'000;
void waitForUses(const std::atomic<int>& users) noexcept;

// The things of one kind that this process holds (open ports, lock files), in static storage so that
// a step can reach them, each claimed once: by the orderly way of letting it go or by the emergency
// step, whichever comes first. The loser leaves it alone: after the emergency step the process is
// ending, and after the orderly way the descriptor may already name another file.
template <typename Entry, std::size_t Size = 4> class Claims {
public:
    // Fills a free slot with fill(entry) and holds it: the slot, or -1 when the table is full (the
    // thing is then let go the orderly way only).
    template <typename Fill> int hold(Fill&& fill) noexcept {
        for (std::size_t i = 0; i < Size; ++i) {
            int expected = kFree;
            if (!slots_[i].state.compare_exchange_strong(expected, kFilling))
                continue;
            fill(slots_[i].entry);
            slots_[i].state.store(kHeld);
            return static_cast<int>(i);
        }
        return -1;
    }

    // A use of a held entry by its holder, from any thread (a line set through a kept descriptor):
    // true while the entry is still the holder's, and then endUse() must follow; false once the
    // emergency way has it, and then the holder leaves it alone. The emergency way lets a use in
    // progress end before it undoes the entry, so nothing the holder does lands after the undoing.
    bool beginUse(int slot) noexcept {
        if (slot < 0)
            return true;
        Slot& used = slots_[static_cast<std::size_t>(slot)];
        used.users.fetch_add(1);
        if (used.state.load() == kHeld)
            return true;
        used.users.fetch_sub(1);
        return false;
    }
    void endUse(int slot) noexcept {
        if (slot >= 0)
            slots_[static_cast<std::size_t>(slot)].users.fetch_sub(1);
    }

    // The orderly way: true when the thing is still its own to let go (or was never kept here); then
    // free() gives the slot back once it is let go.
    bool claim(int slot) noexcept {
        if (slot < 0)
            return true;
        int expected = kHeld;
        return slots_[static_cast<std::size_t>(slot)].state.compare_exchange_strong(expected, kReleasing);
    }
    void free(int slot) noexcept {
        if (slot >= 0)
            slots_[static_cast<std::size_t>(slot)].state.store(kFree);
    }

    // The emergency way: undo(entry) for every held entry that it claims, leaving alone (and
    // unclaimed) those for which skip(entry) is true.
    template <typename Skip, typename Undo> void claimEach(Skip&& skip, Undo&& undo) noexcept {
        for (Slot& slot : slots_) {
            if (slot.state.load() != kHeld || skip(slot.entry))
                continue;
            int expected = kHeld;
            if (!slot.state.compare_exchange_strong(expected, kReleasing))
                continue;
            waitForUses(slot.users);
            undo(slot.entry);
        }
    }
    template <typename Undo> void claimEach(Undo&& undo) noexcept {
        claimEach([](const Entry&) { return false; }, undo);
    }

    // A held slot's entry, for its holder.
    Entry& entry(int slot) noexcept { return slots_[static_cast<std::size_t>(slot)].entry; }

private:
    enum : int { kFree, kFilling, kHeld, kReleasing };
    struct Slot {
        std::atomic<int> state{kFree};
        std::atomic<int> users{0};
        Entry entry{};
    };
    static_assert(std::atomic<int>::is_always_lock_free);
    std::array<Slot, Size> slots_{};
};

} // namespace emergency
