/*
 * Counts edges in one-second windows measured on scheduled times; a window is judged only when the
 * first edge at or past its end arrives, and if no line is returned, that edge opens the next
 * window.
 */
#include "LateEdgeWatch.h"

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

std::string LateEdgeWatch::played(const PlayedStep& step, bool realtime) {
    if (told_)
        return {};
    // A second is counted from one run's edges, all without real time.
    if (realtime || step.index == 0)
        counting_ = false;
    if (realtime || !step.step.level)
        return {};
    if (counting_ && step.scheduled - secondStart_ >= 1s) {
        // More than 5 % in whole numbers: of 1000 edges, 50 late give 1000 and pass, 51 give 1020
        // and return the line.
        if (20 * late_ > edges_) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "The machine is too busy for exact edges at %g ms steps: %d of %d edges in one "
                          "second came late. Real-time priority helps: see \"Timing\" in the README.\n",
                          std::chrono::duration<double, std::milli>(lateLength_).count(), late_, edges_);
            told_ = true;
            return text;
        }
        counting_ = false;
    }
    if (!counting_) {
        counting_ = true;
        secondStart_ = step.scheduled;
        edges_ = 0;
        late_ = 0;
    }
    ++edges_;
    const Nanos length = step.step.lateBoundLength();
    // A 1 ms step allows 50 µs; the message names the length of the last late step.
    if (step.played - step.scheduled > length / 20) {
        ++late_;
        lateLength_ = length;
    }
    return {};
}
