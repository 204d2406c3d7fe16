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
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pty.h>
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

// A process that runs until killed.
pid_t sleepingProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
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
        struct stat status {};
        if (::lstat(lockFile().c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return "(no regular file)";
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
        // A taker that waits on what it finds fails the case instead of holding the test up.
        ::alarm(10);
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
    ZombieOwner,
    TrailingTextLive,
    TrailingTextEnded,
    FifoLock,
    FolderLock,
    LiveOwnerInAnUnwritableFolder,
    EndedOwnerInAnUnwritableFolder,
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
        owner = sleeper = sleepingProcess();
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
    case Setup::ZombieOwner: {
        // Ended, but not yet reaped by its parent (this process, once the taker has answered).
        owner = sleeper = sleepingProcess();
        ::kill(owner, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(owner), &info, WEXITED | WNOWAIT);
        break;
    }
    case Setup::TrailingTextLive:
    case Setup::TrailingTextEnded:
        // GtkTerm writes "%10ld gtkterm %.20s\n": the PID, then its name and the user's.
        owner = c.setup == Setup::TrailingTextLive ? (sleeper = sleepingProcess()) : endedProcess();
        folder.write(lockContent(owner).substr(0, 10) + " gtkterm alice\n", 60);
        break;
    case Setup::FifoLock:
        ::mkfifo(folder.lockFile().c_str(), 0644);
        break;
    case Setup::FolderLock:
        fs::create_directory(folder.lockFile());
        break;
    case Setup::LiveOwnerInAnUnwritableFolder:
    case Setup::EndedOwnerInAnUnwritableFolder:
        owner =
            c.setup == Setup::LiveOwnerInAnUnwritableFolder ? (sleeper = sleepingProcess()) : endedProcess();
        folder.write(lockContent(owner));
        // Root may write anywhere: the taker is nobody in a folder of root's.
        asNobody = root();
        if (!root())
            ::chmod(directory.c_str(), 0555);
        break;
    }
    if (owner && folder.content() == "(none)")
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
    testing::Values(
        LockCase{"fresh", Setup::Fresh, Result::Taken, "", After::Ours},
        LockCase{"live_owner", Setup::LiveOwner, Result::Busy, "names process %p, which is running",
                 After::Untouched},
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
        LockCase{"read_only_folder", Setup::ReadOnlyFolder, Result::NoLockFolder, "cannot hold a lock file (",
                 After::None},
        LockCase{"forbidden_folder", Setup::ForbiddenFolder, Result::NoLockFolder,
                 "cannot hold a lock file (Permission denied)", After::None},
        LockCase{"ended_owner_of_another_user_in_a_sticky_folder", Setup::EndedOwnerOfAnotherUser,
                 Result::Busy, "names process %p, which has ended, and it cannot be replaced",
                 After::Untouched},
        LockCase{"zombie_owner", Setup::ZombieOwner, Result::Taken, "", After::Ours},
        LockCase{"name_and_user_after_the_pid_running", Setup::TrailingTextLive, Result::Busy,
                 "names process %p, which is running", After::Untouched},
        LockCase{"name_and_user_after_the_pid_ended", Setup::TrailingTextEnded, Result::Taken, "",
                 After::Ours},
        LockCase{"fifo", Setup::FifoLock, Result::Busy, "LCK..ttyT0 is not a regular file", After::Untouched},
        LockCase{"folder", Setup::FolderLock, Result::Busy, "LCK..ttyT0 is not a regular file",
                 After::Untouched},
        LockCase{"live_owner_and_no_draft_possible", Setup::LiveOwnerInAnUnwritableFolder, Result::Busy,
                 "names process %p, which is running", After::Untouched},
        LockCase{"ended_owner_and_no_draft_possible", Setup::EndedOwnerInAnUnwritableFolder, Result::Busy,
                 "names process %p, which has ended, and it cannot be replaced", After::Untouched}),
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

// A program of its own that takes the lock (port_lock_taker), optionally preloaded with
// pause_lock_moves, which holds it still at a chosen step of a takeover until resumed.
class Taker {
public:
    explicit Taker(const fs::path& folder, const char* pauses = nullptr) {
        int input[2], output[2], notify[2], resume[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
            ::pipe2(notify, O_CLOEXEC) != 0 || ::pipe2(resume, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            if (pauses) {
                // Kept across exec for the preloaded library.
                ::fcntl(notify[1], F_SETFD, 0);
                ::fcntl(resume[0], F_SETFD, 0);
                ::setenv("LD_PRELOAD", PAUSE_LOCK_MOVES, 1);
                ::setenv("PORT_LOCK_PAUSE", pauses, 1);
                ::setenv("PORT_LOCK_PAUSE_NOTIFY", std::to_string(notify[1]).c_str(), 1);
                ::setenv("PORT_LOCK_PAUSE_RESUME", std::to_string(resume[0]).c_str(), 1);
                // A sanitizer's runtime would otherwise insist on coming first.
                const char* asan = std::getenv("ASAN_OPTIONS");
                ::setenv("ASAN_OPTIONS",
                         (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
            }
            ::execl(LOCK_TAKER, LOCK_TAKER, folder.c_str(), kDevice.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        ::close(notify[1]);
        ::close(resume[0]);
        hold_ = input[1];
        output_ = output[0];
        notify_ = notify[0];
        resume_ = resume[1];
    }
    ~Taker() {
        letGo();
        for (int fd : {output_, notify_, resume_})
            if (fd >= 0)
                ::close(fd);
    }
    pid_t pid() const { return pid_; }

    // The step it stands still at ('b' before a move, 'a' after one, 'p' after publishing); 0 when
    // it reached none within 10 s.
    char pause() const {
        pollfd ready{notify_, POLLIN, 0};
        char step = 0;
        if (::poll(&ready, 1, 10000) == 1 && ::read(notify_, &step, 1) == 1)
            return step;
        return 0;
    }
    // On from this step; closing lets it run on past every later one.
    void resume() const { [[maybe_unused]] const ssize_t written = ::write(resume_, "r", 1); }
    void resumeForGood() {
        ::close(resume_);
        resume_ = -1;
    }
    // Its answer; Busy with a note when none came within 10 s.
    Take result() {
        if (!answered_) {
            answered_ = true;
            std::string line;
            char byte = 0;
            pollfd ready{output_, POLLIN, 0};
            while (::poll(&ready, 1, 10000) == 1 && ::read(output_, &byte, 1) == 1 && byte != '\n')
                line += byte;
            take_ = line.empty() ? Take{Result::Busy, "no answer", pid_}
                                 : Take{static_cast<Result>(line[0] - '0'), line.substr(1), pid_};
        }
        return take_;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        letGo();
    }
    // Ends it; a taker that held the lock lets it go on the way.
    void letGo() {
        if (hold_ >= 0) {
            ::close(hold_);
            hold_ = -1;
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    int output_ = -1;
    int notify_ = -1;
    int resume_ = -1;
    bool answered_ = false;
    Take take_;
};

// Exactly one program believes it owns the port, the lock file names it, and no draft or moved
// lock is left beside it.
void expectOneOwner(const LockFolder& folder, std::vector<Take> takes, pid_t pidOnlyOwner = 0) {
    std::vector<pid_t> owners;
    if (pidOnlyOwner)
        owners.push_back(pidOnlyOwner);
    for (const Take& take : takes) {
        EXPECT_NE(take.result, Result::NoLockFolder) << take.why;
        if (take.result == Result::Taken)
            owners.push_back(take.taker);
    }
    ASSERT_EQ(owners.size(), 1U) << "owners: " << testing::PrintToString(owners);
    EXPECT_EQ(folder.content(), lockContent(owners[0]));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"LCK.." + kDevice});
}

// One taker of a stale lock is held still before and after it moves the lock, while the others
// come: those that find the lock in its hands, then one while its move is done but not yet
// checked. Exactly one of them owns the port.
class StaleLockRace : public testing::TestWithParam<int> {};

TEST_P(StaleLockRace, OneTakerWinsWhateverComesBetweenTheStepsOfAnother) {
    const int takers = GetParam();
    LockFolder folder;
    folder.write(lockContent(endedProcess()));
    Taker slow(folder.path(), "before-move,after-move");
    ASSERT_EQ(slow.pause(), 'b');
    std::vector<std::unique_ptr<Taker>> others;
    for (int i = 0; i < takers - 2; ++i)
        others.push_back(std::make_unique<Taker>(folder.path()));
    std::vector<Take> takes;
    for (auto& other : others)
        takes.push_back(other->result());
    slow.resume();
    ASSERT_EQ(slow.pause(), 'a');
    Taker late(folder.path());
    takes.push_back(late.result());
    slow.resumeForGood();
    takes.push_back(slow.result());
    expectOneOwner(folder, takes);
}

INSTANTIATE_TEST_SUITE_P(Takers, StaleLockRace, testing::Values(3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_takers"; });

// A program that judges locks by their PID alone (lockdev, minicom) replaces the stale lock while a
// taker is about to move it, and a third program comes while the move is undone: the replacement
// survives and stays the only owner.
TEST(PortLock, APidOnlyProgramReplacingTheStaleLockMidTakeoverKeepsIt) {
    LockFolder folder;
    folder.write(lockContent(endedProcess()));
    const pid_t pidOnly = sleepingProcess();
    Taker slow(folder.path(), "before-move,after-move");
    ASSERT_EQ(slow.pause(), 'b');
    // As lockdev does: the stale lock removed, a fresh one made in its place.
    ASSERT_EQ(::unlink(folder.lockFile().c_str()), 0);
    {
        const int fd = ::open(folder.lockFile().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const std::string content = lockContent(pidOnly);
        ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    slow.resume();
    ASSERT_EQ(slow.pause(), 'a');
    Taker late(folder.path());
    const Take lateTake = late.result();
    slow.resumeForGood();
    expectOneOwner(folder, {lateTake, slow.result()}, pidOnly);
    ::kill(pidOnly, SIGKILL);
    ::waitpid(pidOnly, nullptr, 0);
}

// A taker killed at a step of its takeover (or right after publishing its lock) leaves a lock the
// next taker takes over, and nothing beside it.
class KilledTaker : public testing::TestWithParam<const char*> {};

TEST_P(KilledTaker, LeavesALockTheNextOneTakesOverAndNothingBesideIt) {
    const std::string step = GetParam();
    LockFolder folder;
    if (step != "after-publish")
        folder.write(lockContent(endedProcess()));
    Taker killed(folder.path(), step.c_str());
    ASSERT_NE(killed.pause(), 0);
    killed.kill();
    Taker next(folder.path());
    expectOneOwner(folder, {next.result()});
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledTaker, testing::Values("before-move", "after-move", "after-publish"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The way out of a signal handler removes the lock once; the orderly release that comes after it
// then leaves alone whatever lock is there.
TEST(PortLock, TheEmergencyReleaseRemovesTheLockOnce) {
    LockFolder folder;
    PortLock lock(kDevice, folder.path().string());
    ASSERT_EQ(lock.acquire(), Result::Taken);
    PortLock::releaseAllNow();
    EXPECT_EQ(folder.content(), "(none)");
    folder.write(lockContent(1));
    lock.release();
    EXPECT_EQ(folder.content(), lockContent(1));
}

TEST(PortLock, ReadsThePidAsSerialToolsDo) {
    const struct {
        const char* text;
        pid_t pid;
    } cases[] = {{"     16562\n", 16562},
                 {"     16562 gtkterm alice\n", 16562},
                 {"\t42", 42},
                 {"16562", 16562},
                 {"", 0},
                 {"garbage\n", 0},
                 {" -5\n", 0},
                 {"99999999999\n", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PortLock::parsePid(c.text, std::strlen(c.text)), c.pid) << '"' << c.text << '"';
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

// A pseudo-terminal, a device in /dev/pts, and a link to it outside /dev.
struct LinkedPty {
    int master = -1;
    int terminal = -1;
    std::string device;
    fs::path link;
    explicit LinkedPty(const LockFolder& folder) : link(folder.path() / "com1") {
        char name[128] = {};
        if (::openpty(&master, &terminal, name, nullptr, nullptr) == 0)
            device = name;
        fs::create_symlink(device, link);
    }
    ~LinkedPty() {
        ::close(terminal);
        ::close(master);
    }
    std::string number() const { return fs::path(device).filename().string(); }
};

// Each serial program locks the name it is given: cu its base name, minicom the path after /dev/
// with '/' made '_'; ours the device's own name first.
TEST(PortLock, NamesALockAsEverySerialProgramNamesIt) {
    LockFolder folder;
    const LinkedPty pty(folder);
    ASSERT_FALSE(pty.device.empty());
    const struct {
        std::string path;
        std::vector<std::string> names;
    } cases[] = {
        {"/dev/ttyUSB97", {"ttyUSB97"}},
        {"/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
         {"usb-FTDI_FT232R_A1-if00-port0", "serial_by-id_usb-FTDI_FT232R_A1-if00-port0"}},
        {pty.device, {pty.number(), "pts_" + pty.number()}},
        {pty.link.string(), {pty.number(), "com1", "pts_" + pty.number()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortLock::lockNames(c.path), c.names) << c.path;
}

// A device named through a link is locked under every one of its names while held, and under none
// once let go, in order or in an emergency; a live lock under any one name keeps it busy, and
// leaves no lock of ours under the others.
TEST(PortLock, ALinkedDeviceTakesAndLetsGoEveryNameOfIt) {
    LockFolder folder;
    const LinkedPty pty(folder);
    ASSERT_FALSE(pty.device.empty());
    const std::vector<std::string> names = PortLock::lockNames(pty.link.string());
    ASSERT_EQ(names.size(), 3U);
    const auto locks = [&] {
        std::vector<std::string> found;
        for (const std::string& entry : folder.entries())
            if (entry.rfind("LCK..", 0) == 0)
                found.push_back(entry);
        return found;
    };
    std::vector<std::string> all;
    for (const std::string& name : names)
        all.push_back("LCK.." + name);
    std::sort(all.begin(), all.end());

    for (const bool emergency : {false, true}) {
        DeviceLock lock(pty.link.string(), folder.path().string());
        ASSERT_EQ(lock.acquire(), Result::Taken) << lock.why();
        EXPECT_EQ(locks(), all);
        for (const std::string& file : all) {
            std::ifstream in(folder.path() / file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), lockContent(::getpid())) << file;
        }
        if (emergency)
            PortLock::releaseAllNow();
        else
            lock.release();
        EXPECT_EQ(locks(), std::vector<std::string>{}) << (emergency ? "emergency" : "orderly");
    }

    const pid_t owner = sleepingProcess();
    for (const std::string& name : names) {
        const fs::path held = folder.path() / ("LCK.." + name);
        std::ofstream(held) << lockContent(owner);
        DeviceLock lock(pty.link.string(), folder.path().string());
        EXPECT_EQ(lock.acquire(), Result::Busy) << name;
        EXPECT_NE(lock.why().find(held.string() + " names process " + std::to_string(owner)),
                  std::string::npos)
            << lock.why();
        EXPECT_EQ(locks(), std::vector<std::string>{"LCK.." + name});
        fs::remove(held);
    }
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
}

} // namespace
