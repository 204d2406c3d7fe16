// A program that takes a port's lock as every instrument does, for the lock tests' races between
// processes: port_lock_taker <lock folder> <device name>. It writes one line, the result's number
// and why, then holds the lock until its standard input ends, and lets it go.

#include "PortLock.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    PortLock lock(argv[2], argv[1]);
    const int result = static_cast<int>(lock.acquire());
    const std::string line = std::to_string(result) + lock.why() + '\n';
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 1;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
