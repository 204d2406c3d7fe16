#pragma once

#include <optional>
#include <string>
#include <vector>

// The system console is never taken, by any program here: one stray line change on its port drops
// what a terminal there depends on. The kernel lists the active consoles by tty name; a port that
// cannot be told apart from them, because the list cannot be read, counts as one.
namespace serial {

inline constexpr const char* kActiveConsoleList = "/sys/class/tty/console/active";

// The tty names in a console list ("tty0 ttyS0"); nothing when it cannot be read.
std::optional<std::vector<std::string>> activeConsoles(const std::string& listFile);

enum class Console { No, Yes, Unknown };
// Whether a device is one of the active consoles by name, after resolving links ("/dev/console" is
// always one); Unknown when the list cannot be read. The generators know the console this way; the
// meter, which reaches a UART by its I/O base, compares the consoles' bases instead.
Console consoleByName(const std::string& device, const std::string& listFile);

} // namespace serial
