#pragma once

#include "LinePlayer.h"

#include <string>

// Tells, once per program run, when the machine is too busy for exact edges: more than 5 % of the
// edges due within one second came late by more than 5 % of the step each of them begins, while the
// timing thread had no real-time priority. A millisecond is much at 1 ms steps and nothing at 500 ms
// halves, so lateness is judged against the step it delays, not against the player's grid bound. Fed
// on the GUI thread with every step the line player reports.
class LateEdgeWatch {
public:
    // The step as played, and whether the timing thread ran under real-time scheduling. Returns the
    // line to write to standard error, once: when a second of edges played without real time closes
    // with too many of them late. Empty otherwise.
    std::string played(const PlayedStep& step, bool realtime);

private:
    bool told_ = false;
    bool counting_ = false;
    Nanos secondStart_{0};
    int edges_ = 0;
    int late_ = 0;
    Nanos lateLength_{0};
};
