#include "SpinWindow.h"

#include <algorithm>

SpinWindow::SpinWindow(Nanos least) : least_(std::min(least, kMost)), window_(least_) {}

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
    if (lateness > window_ / 2) {
        window_ = std::min(kMost, std::max(window_, 2 * lateness));
        calmWakes_ = 0;
    } else if (lateness > window_ / 4) {
        calmWakes_ = 0;
    } else if (++calmWakes_ == kCalmWakes) {
        window_ = std::max(least_, window_ * 3 / 4);
        calmWakes_ = 0;
    }
}
