#include "SpinWindow.h"

#include <algorithm>

SpinWindow::SpinWindow(Nanos seen, Nanos least)
    : least_(std::min(least, kMost)), peak_(std::max(seen, Nanos{0})) {
    follow();
}

std::optional<Nanos> SpinWindow::sleepEnd(Nanos now, Nanos deadline, Nanos lastWake) const {
    if (deadline <= now) {
        if (now - lastWake < kLongestAwake)
            return std::nullopt;
        return now + kShortestSleep;
    }
    const Nanos spin = std::min(window_, (deadline - now) / 2);
    return std::max(deadline - spin, now + kShortestSleep);
}

void SpinWindow::wokeLate(Nanos lateness) {
    peak_ = std::max(lateness, peak_ - peak_ / kForget);
    follow();
}

void SpinWindow::follow() {
    window_ = std::clamp(peak_ + peak_ / 4 + kMargin, least_, kMost);
}
