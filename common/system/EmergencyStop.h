#pragma once

// What must be undone however a program ends (a signal that the event loop does not answer in time,
// a fatal signal, exit() called from deep inside a library): the lines of a port dropped, then its
// lock file removed. Each owner of such a thing adds a step once; the steps run at most once per
// process, lines before locks. Everything here is async-signal-safe and takes no lock: a step works
// only on raw descriptors and on paths kept in static storage, and claims what it undoes with an
// atomic flag that the orderly way of letting go claims as well, so nothing is undone twice.
// Plain POSIX, no Qt: the meter's port library keeps a table of its own.
namespace emergency {

enum class Phase { Lines, Locks };
using Step = void (*)() noexcept;

// Adds a step (one already added is not added again); false when the table is full.
bool addStep(Phase phase, Step step) noexcept;

// Runs every step added, lines first; later calls do nothing.
void runSteps() noexcept;

} // namespace emergency
