// The lock-file protocol on a real folder of its own, with real processes as owners. As root, the
// cases that need an unprivileged taker (an owner of another user, a forbidden folder, another
// user's stale lock in a sticky folder) take the lock in a child that runs as nobody, and a
// read-only folder is a read-only bind mount in a child's own mount namespace.

#include "PortLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Result = PortLock::Result;

const std::string kDevice = "ttyT0";

bool root() {
    return ::geteuid() == 0;
}

std::string lockContent(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

// A process that has ended and been reaped: its PID names nobody.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void becomeNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
        ::_exit(120);
}

// A temporary folder every user may pass through, holding at most the one lock under test.
class LockFolder {
public:
    LockFolder() {
        std::string pattern = (fs::temp_directory_path() / "port-lock-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        ::chmod(path_.c_str(), 0755);
    }
    ~LockFolder() {
        ::chmod(path_.c_str(), 0755);
        fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }
    fs::path lockFile() const { return path_ / ("LCK.." + kDevice); }
    void write(const std::string& content, int ageSeconds = 0) const {
        std::ofstream(lockFile()) << content;
        const timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, lockFile().c_str(), times, 0);
    }
    std::string content() const {
        std::ifstream in(lockFile());
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// What a taker saw, and who it was.
struct Take {
    Result result = Result::Busy;
    std::string why;
    pid_t taker = 0;
};

// Takes the lock in a child process, which then ends without letting it go (as if killed): the
// lock file it may leave names a process that has ended. prepare runs in the child first.
template <class Prepare> Take takeInChild(const fs::path& folder, Prepare&& prepare) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        prepare();
        PortLock lock(kDevice, folder.string());
        const char result = static_cast<char>(lock.acquire());
        const std::string line = result + lock.why();
        [[maybe_unused]] const ssize_t written = ::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (line.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {Result::Busy, "the child could not take part (status " + std::to_string(status) + ")", child};
    return {static_cast<Result>(line[0]), line.substr(1), child};
}

enum class Setup {
    Fresh,
    LiveOwner,
    OwnerOfAnotherUser,
    EndedOwner,
    EmptyYoung,
    GarbageYoung,
    GarbageOld,
    MissingFolder,
    ReadOnlyFolder,
    ForbiddenFolder,
    EndedOwnerOfAnotherUser,
};

enum class After {
    Ours,      // the lock names the taker
    Untouched, // the lock is as it was
    None,      // no lock file
};

struct LockCase {
    const char* name;
    Setup setup;
    Result result;
    const char* why; // "%p" stands for the owner's PID
    After after;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class PortLockProtocol : public testing::TestWithParam<LockCase> {};

TEST_P(PortLockProtocol, TakesFreeAndStaleLocksOnlyAndSaysWhyNot) {
    const LockCase& c = GetParam();
    LockFolder folder;
    fs::path directory = folder.path();
    pid_t owner = 0;
    pid_t sleeper = 0;
    bool asNobody = false;
    bool readOnly = false;
    switch (c.setup) {
    case Setup::Fresh:
        break;
    case Setup::LiveOwner:
        sleeper = ::fork();
        if (sleeper == 0) {
            ::pause();
            ::_exit(0);
        }
        owner = sleeper;
        break;
    case Setup::OwnerOfAnotherUser:
        // kill(owner, 0) fails with EPERM: the owner lives under a user we may not signal.
        asNobody = root();
        owner = root() ? ::getpid() : 1;
        ::chmod(directory.c_str(), 01777);
        break;
    case Setup::EndedOwner:
        owner = endedProcess();
        break;
    case Setup::EmptyYoung:
        folder.write("");
        break;
    case Setup::GarbageYoung:
        folder.write("garbage\n");
        break;
    case Setup::GarbageOld:
        folder.write("garbage\n", 60);
        break;
    case Setup::MissingFolder:
        directory /= "missing";
        break;
    case Setup::ReadOnlyFolder:
        readOnly = root();
        if (!root())
            ::chmod(directory.c_str(), 0555);
        break;
    case Setup::ForbiddenFolder:
        asNobody = root();
        ::chmod(directory.c_str(), root() ? 0700 : 0);
        break;
    case Setup::EndedOwnerOfAnotherUser:
        if (!root())
            GTEST_SKIP() << "needs a lock file of another user, so runs as root only";
        asNobody = true;
        owner = endedProcess();
        ::chmod(directory.c_str(), 01777);
        break;
    }
    if (owner)
        folder.write(lockContent(owner));
    const std::string before = folder.content();

    const Take take = takeInChild(directory, [&] {
        if (readOnly &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0))
            ::_exit(121);
        if (asNobody)
            becomeNobody();
    });
    if (sleeper) {
        ::kill(sleeper, SIGKILL);
        ::waitpid(sleeper, nullptr, 0);
    }

    EXPECT_EQ(take.result, c.result) << take.why;
    std::string why = c.why;
    if (const auto at = why.find("%p"); at != std::string::npos)
        why.replace(at, 2, std::to_string(owner));
    EXPECT_NE(take.why.find(why), std::string::npos) << take.why;
    if (c.result == Result::Busy) {
        EXPECT_NE(take.why.find(folder.lockFile().string()), std::string::npos)
            << "names the lock: " << take.why;
    }
    EXPECT_EQ(take.why.find('\n'), std::string::npos);

    ::chmod(folder.path().c_str(), 0755);
    switch (c.after) {
    case After::Ours:
        EXPECT_EQ(folder.content(), lockContent(take.taker));
        break;
    case After::Untouched:
        EXPECT_EQ(folder.content(), before);
        break;
    case After::None:
        EXPECT_EQ(folder.content(), "(none)");
        break;
    }
    // No draft and no lock moved aside is left behind.
    const auto entries = folder.entries();
    EXPECT_LE(entries.size(), 1U);
    for (const std::string& entry : entries)
        EXPECT_EQ(entry, "LCK.." + kDevice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortLockProtocol,
    testing::Values(LockCase{"fresh", Setup::Fresh, Result::Taken, "", After::Ours},
                    LockCase{"live_owner", Setup::LiveOwner, Result::Busy,
                             "names process %p, which is running", After::Untouched},
                    LockCase{"owner_alive_under_another_user", Setup::OwnerOfAnotherUser, Result::Busy,
                             "names process %p, which is running", After::Untouched},
                    LockCase{"ended_owner", Setup::EndedOwner, Result::Taken, "", After::Ours},
                    LockCase{"empty_and_young", Setup::EmptyYoung, Result::Busy, "names no process yet",
                             After::Untouched},
                    LockCase{"garbage_and_young", Setup::GarbageYoung, Result::Busy, "names no process yet",
                             After::Untouched},
                    LockCase{"garbage_and_old", Setup::GarbageOld, Result::Taken, "", After::Ours},
                    LockCase{"missing_folder", Setup::MissingFolder, Result::NoLockFolder,
                             "cannot hold a lock file (No such file or directory)", After::None},
                    LockCase{"read_only_folder", Setup::ReadOnlyFolder, Result::NoLockFolder,
                             "cannot hold a lock file (", After::None},
                    LockCase{"forbidden_folder", Setup::ForbiddenFolder, Result::NoLockFolder,
                             "cannot hold a lock file (Permission denied)", After::None},
                    LockCase{"ended_owner_of_another_user_in_a_sticky_folder", Setup::EndedOwnerOfAnotherUser,
                             Result::Busy, "names process %p, which has ended, and it cannot be removed",
                             After::Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// Many programs that all find the same stale lock at once: exactly one of them ends up holding the
// port, its lock file names it, and every other one counts the port as busy.
TEST(PortLock, OneOfManyTakersOfAStaleLockWins) {
    constexpr int kTakers = 8;
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        LockFolder folder;
        folder.write(lockContent(endedProcess()));
        int start[2];
        int report[2];
        int end[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(report), 0);
        ASSERT_EQ(::pipe(end), 0);
        std::vector<pid_t> takers;
        for (int i = 0; i < kTakers; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char byte;
                ::close(start[1]);
                ::close(end[1]);
                [[maybe_unused]] ssize_t got = ::read(start[0], &byte, 1); // all go at once
                PortLock lock(kDevice, folder.path().string());
                const int line[2] = {static_cast<int>(::getpid()), static_cast<int>(lock.acquire())};
                [[maybe_unused]] const ssize_t written = ::write(report[1], line, sizeof line);
                got = ::read(end[0], &byte, 1); // held until every taker has answered
                ::_exit(0);
            }
            takers.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);
        ::close(report[1]);
        ::close(end[0]);
        std::set<pid_t> winners;
        int answers = 0;
        for (int line[2]; answers < kTakers && ::read(report[0], line, sizeof line) == sizeof line;
             ++answers) {
            EXPECT_NE(line[1], static_cast<int>(Result::NoLockFolder));
            if (line[1] == static_cast<int>(Result::Taken))
                winners.insert(line[0]);
        }
        ::close(end[1]);
        ::close(report[0]);
        for (pid_t taker : takers)
            ::waitpid(taker, nullptr, 0);
        EXPECT_EQ(answers, kTakers);
        ASSERT_EQ(winners.size(), 1U) << "round " << round;
        EXPECT_EQ(folder.content(), lockContent(*winners.begin())) << "round " << round;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"LCK.." + kDevice}) << "round " << round;
    }
}

// Letting go removes our own lock file, never one that another program has put in its place.
TEST(PortLock, LettingGoRemovesOnlyOurOwnLock) {
    LockFolder folder;
    PortLock lock(kDevice, folder.path().string());
    ASSERT_EQ(lock.acquire(), Result::Taken);
    EXPECT_EQ(lock.acquire(), Result::Taken) << "held already";
    lock.release();
    EXPECT_EQ(folder.content(), "(none)");

    ASSERT_EQ(lock.acquire(), Result::Taken);
    folder.write(lockContent(1));
    lock.release();
    EXPECT_EQ(folder.content(), lockContent(1));
}

TEST(PortLock, NamesTheLockAfterTheDeviceALinkLeadsTo) {
    LockFolder folder;
    std::ofstream(folder.path() / "ttyT1");
    fs::create_symlink(folder.path() / "ttyT1", folder.path() / "com1");
    EXPECT_EQ(PortLock::deviceName((folder.path() / "com1").string()), "ttyT1");
    EXPECT_EQ(PortLock::deviceName("/nonexistent/ttyX9"), "ttyX9");
}

} // namespace
