#pragma once

#include "LinePlayer.h"
#include "RealSeams.h"
#include "TimingThread.h"

// A generator's line player on a timing thread of its own, with the system's clock, timing waiter
// and GUI queue. The members go in reverse order: the timing thread ends before the player. The
// lines must outlive it, and the window that drives the player must go first (its close stops the
// player before the lines go low).
struct SystemLinePlayer {
    SystemLinePlayer(SerialLines& lines, SystemSeams& seams)
        : player(lines, seams.clock, seams.timingWaiter, seams.gui), timing(player, seams.timingWaiter) {}

    LinePlayer player;
    TimingThread timing;
};
