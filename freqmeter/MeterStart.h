#pragma once

#include <cstddef>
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

// A binary given a file capability runs in secure-execution mode, in which the loader ignores
// LD_LIBRARY_PATH and friends; Qt and the libraries under it do not, since they compare user ids
// only. There the port's grant would reach code that the user chose through the environment or the
// command line. The variables that make them load code or read files from where the user says,
// each with what it chooses:
struct UntrustedVariable {
    const char* name;
    const char* chooses;
};
extern const UntrustedVariable kUntrustedVariables[];
extern const std::size_t kUntrustedVariableCount;

// Whether the process runs in secure-execution mode (getauxval(AT_SECURE)).
bool secureExecution();

// In secure-execution mode (secure): removes every untrusted variable, and QT_QPA_PLATFORM unless it
// only names platforms ("xcb", "wayland;xcb"; no path, no options), and leaves argv with the
// program's name alone (Qt takes -platformpluginpath, -plugin, -style... from there; the meter has no
// arguments of its own). Otherwise changes nothing. Before QApplication exists, while the process
// has one thread.
void forgetWhatLoadsCode(bool secure, int& argc, char** argv);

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
