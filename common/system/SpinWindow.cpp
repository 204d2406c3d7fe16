#include "SpinWindow.h"

#include <algorithm>

SpinWindow::SpinWindow(Nanos seen, Nanos least)
    : least_(std::min(least, kMost)), followed_(std::max(seen, Nanos{0})) {
    follow(followed_);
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
    recent_[seenCount_ % kRecent] = std::max(lateness, Nanos{0}).count();
    ++seenCount_;
    if (seenCount_ < kRelearn) {
        follow(std::max(followed_, lateness));
        return;
    }
    if (seenCount_ % kRelearn != 0)
        return;
    // All but the latest n·kBeyond/kRecent of the n wake-ups kept.
    const std::size_t n = std::min(seenCount_, kRecent);
    std::copy_n(recent_.begin(), n, scratch_.begin());
    const auto at = scratch_.begin() + static_cast<std::ptrdiff_t>(n - 1 - n * kBeyond / kRecent);
    std::nth_element(scratch_.begin(), at, scratch_.begin() + static_cast<std::ptrdiff_t>(n));
    follow(Nanos(*at));
}

void SpinWindow::follow(Nanos lateness) {
    followed_ = lateness;
    window_ = std::clamp(followed_ + followed_ / 4 + kMargin, least_, kMost);
}
