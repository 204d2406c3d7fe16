// Giving up the capabilities for real, in a child process so the test runner keeps its own. As an
// ordinary user there is nothing to give up but the answer must still be true; as root every set,
// the bounding set included, ends empty. Either way nothing run later may gain privilege again.

#include "Capabilities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// CapInh, CapPrm, CapEff, CapBnd and CapAmb of this process, as /proc shows them.
std::map<std::string, unsigned long long> capabilitySets() {
    std::map<std::string, unsigned long long> sets;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Cap", 0) == 0)
            sets[line.substr(0, line.find(':'))] = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    return sets;
}

TEST(Capabilities, GivingUpLeavesNoneInAnySet) {
    const bool couldDropBounding = (capabilitySets()["CapEff"] >> 8) & 1; // CAP_SETPCAP
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool answered = brenlo::portio::giveUpCapabilities();
        auto sets = capabilitySets();
        const bool empty = sets.size() == 5 && sets["CapInh"] == 0 && sets["CapPrm"] == 0 &&
                           sets["CapEff"] == 0 && sets["CapAmb"] == 0 &&
                           (!couldDropBounding || sets["CapBnd"] == 0);
        _exit(answered && empty && prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
