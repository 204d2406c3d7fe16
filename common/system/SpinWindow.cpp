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
    if (seenCount_ % kRelearn == 0)
        follow(learn(std::min(seenCount_, kRecent)));
}

Nanos SpinWindow::learn(std::size_t count) {
    // Only the latest wake-ups matter: the window covers at least the one before the latest `beyond`,
    // and never the ones left to chance. They are sorted, latest last.
    const std::size_t beyond = count * kBeyond / kRecent;
    const std::size_t ignored = std::min(beyond, (count * kIgnored + kRecent - 1) / kRecent);
    const std::size_t tail = beyond + 1;
    const auto first = scratch_.begin();
    const auto tailStart = first + static_cast<std::ptrdiff_t>(count - tail);
    std::copy_n(recent_.begin(), count, first);
    std::nth_element(first, tailStart, first + static_cast<std::ptrdiff_t>(count));
    std::sort(tailStart, first + static_cast<std::ptrdiff_t>(count));
    const auto kept = first + static_cast<std::ptrdiff_t>(count - ignored);
    const auto least = first + static_cast<std::ptrdiff_t>(count - 1 - beyond);
    // A window of w costs the run, over these wake-ups, how much each kept one beyond it came later
    // than w. Going down from the latest kept one, find where that cost first exceeds what is
    // afforded; between two wake-ups it grows by the number of them beyond for every nanosecond less.
    const Nanos::rep afforded = kAffordedLoss.count() * static_cast<Nanos::rep>(count);
    Nanos::rep sum = 0;
    Nanos::rep outside = 0;
    for (auto at = kept - 1; at > least; --at) {
        sum += *at;
        ++outside;
        const Nanos::rep next = *(at - 1);
        if (sum - outside * next > afforded)
            return Nanos((sum - afforded + outside - 1) / outside);
    }
    return Nanos(*least);
}

void SpinWindow::follow(Nanos lateness) {
    followed_ = lateness;
    window_ = std::clamp(followed_ + followed_ / 4 + kMargin, least_, kMost);
}
