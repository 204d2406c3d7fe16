#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace brenlo {

// What the meter does before anything else, while the process has a single thread.
struct PrivilegeSteps {
    // The port library takes its way to the UART at base (a grant of its ports reaches every
    // thread started later); 0 on success. Empty for a library that offers no such call.
    std::function<int(std::uint32_t base)> preparePort;
    // Every capability of the process given up; true when none is left.
    std::function<bool()> giveUpCapabilities;
};

// The steps of the library in front (libbrenlo.so, or whichever library stands in for it) and our own.
PrivilegeSteps systemPrivilegeSteps();

// Takes the port and gives up every privilege, then runs the application (which creates
// QApplication, loads Qt's plugins and starts Qt's threads). A process that could not give up its
// privileges never reaches the application: one line on standard error and exit code 1.
template <class RunApplication>
int startMeter(std::uint32_t base, const PrivilegeSteps& steps, RunApplication&& runApplication) {
    const bool prepared = !steps.preparePort || steps.preparePort(base) == 0;
    if (!prepared || !steps.giveUpCapabilities()) {
        std::fputs("brenlo: the process's privileges cannot be given up; the meter does not start\n", stderr);
        return 1;
    }
    return runApplication();
}

} // namespace brenlo
