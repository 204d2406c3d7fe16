/*
 * Compares the last part of a device's resolved path with the tty names in the console list, which
 * is read anew on each call.
 */
#include "Console.h"

#include <climits>
#include <cstdlib>
#include <fstream>

namespace serial {

std::optional<std::vector<std::string>> activeConsoles(const std::string& listFile) {
    std::ifstream list(listFile);
    if (!list)
        return std::nullopt;
    std::vector<std::string> names;
    for (std::string name; list >> name;)
        names.push_back(name);
    return names;
}

Console consoleByName(const std::string& device, const std::string& listFile) {
    const auto consoles = activeConsoles(listFile);
    if (!consoles)
        return Console::Unknown;
    char resolved[PATH_MAX];
    // A path that realpath() cannot resolve is compared as given. "/dev/ttyS0" gives "ttyS0";
    // without a slash, npos + 1 wraps to 0 and the whole string is the name.
    const std::string path = ::realpath(device.c_str(), resolved) ? std::string(resolved) : device;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name == "console")
        return Console::Yes;
    for (const std::string& console : *consoles)
        if (console == name)
            return Console::Yes;
    return Console::No;
}

} // namespace serial
