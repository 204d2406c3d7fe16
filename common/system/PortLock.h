#pragma once

#include <QString>

// The lock file that serial programs share for a port: LCK..<name> in the lock folder, where <name>
// is the base name of the device (links resolved: "ttyS0", "ttyUSB0"), holding the owner's PID as
// ten right-aligned digits and a newline. A lock whose owner is gone is taken over; a live owner
// (any program, this one included) keeps the port.
class PortLock {
public:
    static constexpr const char* kLockDirectory = "/run/lock";

    enum class Result {
        Taken,
        Busy,
        // The folder cannot hold a lock file (absent, read-only, not ours to write).
        NoLockFolder,
    };

    PortLock(const QString& device, const QString& directory);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    Result acquire();
    // Removes the lock file if it still names this process.
    void release();
    QString path() const { return path_; }

private:
    QString path_;
    bool held_ = false;
};
