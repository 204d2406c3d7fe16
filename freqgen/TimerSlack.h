#pragma once

namespace pulmark {

// Asks the kernel to wake this process's timed sleeps without the default 50 µs of grouping slack,
// which is 5 % of the shortest half-period and the bulk of each wake-up's lateness. Best effort:
// where it is refused, the wave keeps its schedule all the same, only less tightly.
void tightenTimerSlack();

} // namespace pulmark
