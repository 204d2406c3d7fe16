#pragma once

#include <string>

// The lock file that serial programs share for a port: LCK..<name> in the lock folder, where <name>
// is the device's name in /dev ("ttyS0", "ttyUSB0"), holding the owner's PID as ten right-aligned
// characters and a newline. The owner lives while kill(pid, 0) does not fail with ESRCH (EPERM: it
// runs under another user). Taking it is free of races with other programs that honour the same
// files:
//  - the file is written whole under a draft name (O_EXCL|O_NOFOLLOW) and linked into place, so no
//    reader ever sees half a lock and an existing lock is never overwritten;
//  - a lock whose owner is gone is renamed aside, read again and removed only if it still names
//    that same process; otherwise it is linked back and the port counts as busy;
//  - a lock that names no process counts as busy while it is younger than kYoungSeconds (its
//    writer may still be at it), and as stale after that;
//  - a live owner, this process included, keeps the port; so does the stale lock of another user
//    that the folder's sticky bit keeps us from moving.
// Plain POSIX, no Qt: the meter's port library takes the same locks.
class PortLock {
public:
    static constexpr const char* kLockDirectory = "/run/lock";
    static constexpr int kYoungSeconds = 10;

    enum class Result {
        Taken,
        Busy,
        // The folder cannot hold a lock file (absent, read-only, not ours to write).
        NoLockFolder,
    };

    // deviceName: the device's own name, without folder ("ttyS1").
    PortLock(const std::string& deviceName, const std::string& directory);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    Result acquire();
    // Removes the lock file if it still names this process.
    void release();
    const std::string& path() const { return path_; }
    // After Busy or NoLockFolder, why, for one line on standard error: which lock file and which
    // process, or what the folder said.
    const std::string& why() const { return why_; }

    // The name a device's lock file carries: the base name of the device after resolving links, so
    // that /dev/serial/by-id/… locks the same port as its target.
    static std::string deviceName(const std::string& devicePath);

private:
    enum class Link { Done, Exists, Failed };
    std::string besideLock(const std::string& kind) const;
    Link linkDraft(const std::string& content);
    Result busy(std::string why);

    std::string directory_;
    std::string name_;
    std::string path_;
    std::string why_;
    bool held_ = false;
};
