#pragma once

#include "LateEdgeWatch.h"
#include "LinePlayer.h"
#include "RealSeams.h"
#include "TimingThread.h"

#include <cstdio>

// A generator's line player on a timing thread of its own, with the system's clock, timing waiter
// and GUI queue; a machine too busy for exact edges is told once on standard error. The members go
// in reverse order: the timing thread ends before the player. The lines must outlive it, and the
// window that drives the player must go first (its close stops the player before the lines go low).
struct SystemLinePlayer {
    SystemLinePlayer(SerialLines& lines, SystemSeams& seams)
        : player(lines, seams.clock, seams.timingWaiter, seams.gui), timing(player, seams.timingWaiter) {
        player.watchStep = [this](const PlayedStep& step) {
            const std::string notice = lateEdges.played(step, timing.realtime());
            if (!notice.empty())
                std::fputs(notice.c_str(), stderr);
        };
    }

    LateEdgeWatch lateEdges;
    LinePlayer player;
    TimingThread timing;
};
