#include "TimerSlack.h"

#include <sys/prctl.h>

namespace pulmark {

void tightenTimerSlack() {
    // 1 ns: 0 would mean "back to the default".
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace pulmark
