#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// The lock file that serial programs share for a port: LCK..<name> in the lock folder, where <name>
// is the device's name in /dev ("ttyS0", "ttyUSB0"), holding the owner's PID as ten right-aligned
// characters and a newline. The PID is read as the serial tools read it: blanks, a decimal number,
// then anything ("     16562 minicom alice\n" names 16562).
//
// The owner holds flock(LOCK_EX) on its lock file for as long as it owns the port, so that two
// programs of this protocol can never both own it:
//  - the lock is written whole under an unpredictable draft name (mkostemp), flocked, and only then
//    published: by link() where no lock exists (which fails if one appeared meanwhile), or by
//    exchanging it with a stale lock (renameat2 RENAME_EXCHANGE), so the name never stands empty;
//  - a lock is stale only when a non-blocking flock on it succeeds (no owner of this protocol holds
//    it, nor is taking it over) and it names a process that has ended, or names none and is older
//    than kYoungSeconds. What an exchange brings out is checked to be the very file that was judged
//    stale (its inode, whose flock is held); if another program replaced the lock in the meantime
//    (programs that judge locks by PID alone may do so at any moment) the exchange is undone and
//    the lock read again. No file is ever renamed or removed without being so identified;
//  - a live owner (kill(pid, 0) does not fail with ESRCH: EPERM means another user's; a zombie has
//    ended), a young lock, a lock another taker holds, a stale lock that cannot be replaced (another
//    user's, in the sticky folder), and a lock file that is no regular file (a FIFO, a folder: never
//    opened in a way that could wait) all leave the port busy;
//  - where no draft can be made (a folder we may not write, a full file system), the port is busy
//    whenever a lock exists at all; only with no lock file does the caller go on without one
//    (NoLockFolder);
//  - drafts left by a killed taker are removed by the next one once their flock is free.
// Plain POSIX, no Qt: the meter's port library takes the same locks.
class PortLock {
public:
    static constexpr const char* kLockDirectory = "/run/lock";
    static constexpr int kYoungSeconds = 10;

    enum class Result {
        Taken,
        Busy,
        // No lock file exists and none can be made (the folder is absent, read-only, not ours to
        // write): the caller may go on without one.
        NoLockFolder,
    };

    // deviceName: the device's own name, without folder ("ttyS1").
    PortLock(const std::string& deviceName, const std::string& directory);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    Result acquire();
    // Removes the lock file, if it is still ours, while its flock is held; then lets go of it.
    void release();
    const std::string& path() const { return path_; }
    // After Busy or NoLockFolder, why, for one line on standard error: which lock file and which
    // process, or what the folder said.
    const std::string& why() const { return why_; }
    // After Busy, the running program the lock file names; 0 when it names none that runs.
    pid_t holder() const { return holder_; }

    // The name a device's lock file carries: the base name of the device after resolving links, so
    // that /dev/serial/by-id/… locks the same port as its target.
    static std::string deviceName(const std::string& devicePath);

    // Every name serial programs give a device's lock, once each, deviceName() first: the base name
    // of the path as given (cu), and the path after /dev/ with '/' made '_' (minicom; outside /dev
    // the base name), of the path as given and of the device it leads to.
    static std::vector<std::string> lockNames(const std::string& devicePath);

    // The PID a lock's content names, as serial tools read it; 0 when it names none.
    static pid_t parsePid(const char* text, std::size_t size);

    // Removes every lock file this process holds, unless the orderly release has claimed it first.
    // Async-signal-safe; added as an emergency step (EmergencyStop.h) by the first lock taken.
    static void releaseAllNow() noexcept;

private:
    bool makeDraft();
    void discardDraft();
    void removeLeftoverDrafts() const;
    Result taken();
    Result busy(std::string why);

    std::string directory_;
    std::string name_;
    std::string path_;
    std::string why_;
    pid_t holder_ = 0;
    std::string draft_;
    int draftError_ = 0;
    // The draft, and once published the lock itself: flocked for as long as it is open.
    int fd_ = -1;
    bool held_ = false;
    // Where this lock is kept for releaseAllNow(); -1 when the table was full.
    int slot_ = -1;
};

// A device's lock under each of its lockNames(), taken in that order: the port is busy when any of
// them is held (those taken meanwhile are let go again), and every one is let go with it.
class DeviceLock {
public:
    DeviceLock(const std::string& devicePath, const std::string& directory);
    ~DeviceLock();
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // Busy as soon as one name is; NoLockFolder when none could be taken for want of a folder.
    PortLock::Result acquire();
    void release();
    // After Busy or NoLockFolder, why, as PortLock::why() says it of the name in question.
    const std::string& why() const { return why_; }
    // After Busy, as PortLock::holder() says it of the name in question.
    pid_t holder() const { return holder_; }

private:
    std::vector<std::unique_ptr<PortLock>> locks_;
    std::string why_;
    pid_t holder_ = 0;
};
