#include "SpinWindow.h"

#include <algorithm>

void SpinWindow::wokeLate(Nanos lateness) {
    if (lateness > window_ / 2) {
        window_ = std::min(kMost, std::max(window_, 2 * lateness));
        calmWakes_ = 0;
    } else if (lateness > window_ / 4) {
        calmWakes_ = 0;
    } else if (++calmWakes_ == kCalmWakes) {
        window_ = std::max(kLeast, window_ * 3 / 4);
        calmWakes_ = 0;
    }
}
