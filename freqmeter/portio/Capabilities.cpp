#include "Capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace brenlo::portio {

namespace {

// The highest capability number this kernel knows; the header's when it cannot be read.
int lastCapability() {
    int last = CAP_LAST_CAP;
    if (std::FILE* file = std::fopen("/proc/sys/kernel/cap_last_cap", "re")) {
        int read = 0;
        if (std::fscanf(file, "%d", &read) == 1 && read >= 0 && read < 64)
            last = read;
        std::fclose(file);
    }
    return last;
}

bool capabilitySets(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

} // namespace

bool giveUpCapabilities() {
    const int last = lastCapability();
    // The bounding set first, while CAP_SETPCAP may still be effective; without it the kernel
    // refuses, which is fine: with nothing permitted, nothing can be regained from it.
    for (int cap = 0; cap <= last; ++cap)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
    ::syscall(SYS_capset, &header, none);
    // Nor can anything this process runs later (a setuid helper, a program with file capabilities)
    // gain privilege again.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3]{};
    if (!capabilitySets(left))
        return false;
    for (const auto& word : left)
        if (word.effective || word.permitted || word.inheritable)
            return false;
    for (int cap = 0; cap <= last; ++cap)
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) == 1)
            return false;
    return ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
}

} // namespace brenlo::portio
