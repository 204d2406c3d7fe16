#pragma once

namespace brenlo::portio {

// Gives up every capability the calling thread holds: from the bounding set where the thread may
// (that needs CAP_SETPCAP), then the ambient set, then the effective, permitted and inheritable
// sets; then no_new_privs is set, so that nothing the process runs later gains any again. Called
// while the process has a single thread, it leaves the whole process, and every thread it starts
// later, without privilege. True when no capability is left in any of the effective, permitted,
// inheritable and ambient sets and no_new_privs is set.
bool giveUpCapabilities();

} // namespace brenlo::portio
