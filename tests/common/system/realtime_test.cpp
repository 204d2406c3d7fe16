// The timing thread under real-time scheduling, for real: each test runs in a process of its own
// (ctest starts one per test), so a thread the kernel kills shows as that test's failure.
#include "LinePlayer.h"
#include "RealSeams.h"
#include "SpinWindow.h"
#include "TimingThread.h"
#include "sim/RecordingLines.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* kNoRealtime =
    "real-time scheduling cannot be had here (it needs CAP_SYS_NICE, as root, or an RLIMIT_RTPRIO of at "
    "least 10)";

bool realtimeAvailable() {
    bool available = false;
    std::thread probe([&] {
        sched_param priority{};
        priority.sched_priority = 10;
        available = sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
    });
    probe.join();
    return available;
}

int policyOf(pid_t thread) {
    return sched_getscheduler(thread) & ~SCHED_RESET_ON_FORK;
}

long long voluntarySwitches(pid_t thread) {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    return -1;
}

template <typename Done> bool pumpUntil(Done done, int ms = 10000) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void pumpFor(Nanos duration) {
    QElapsedTimer guard;
    guard.start();
    while (guard.nsecsElapsed() < duration.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A loop of 1 ms steps on the real timing thread; the widest spin the policy allows (as on a machine
// that always wakes the thread late) unless told otherwise.
struct OneMillisecondRun {
    explicit OneMillisecondRun(Nanos leastSpin = SpinWindow::kMost) : waiter(leastSpin) {
        lines.open();
        player.onStep = [this](const PlayedStep& s) { steps.push_back(s); };
    }
    void play() { player.play(clock.monotonic() + 1ms, stepList({{true, 1ms}, {false, 1ms}}, 0)); }

    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    QtGuiQueue gui;
    RecordingLines lines{clock, 20000};
    LinePlayer player{lines, clock, waiter, gui};
    std::vector<PlayedStep> steps;
};

} // namespace

// Five seconds of 1 ms steps under SCHED_FIFO, spinning as much as the policy ever lets it, with an
// RLIMIT_RTTIME of 20 ms soft and 40 ms hard: the thread blocks in every interval, so the kernel
// neither kills the program nor sends SIGXCPU (which would have put the thread back to normal
// scheduling), and the edges keep their grid.
TEST(RealtimeTimingThread, BlocksInEveryIntervalUnderATightLimit) {
    if (!realtimeAvailable())
        GTEST_SKIP() << kNoRealtime;
    const rlimit tight{20000, 40000};
    ASSERT_EQ(setrlimit(RLIMIT_RTTIME, &tight), 0);
    OneMillisecondRun run;
    TimingThread thread(run.player, run.waiter);
    ASSERT_TRUE(thread.realtime());
    ASSERT_EQ(policyOf(thread.threadId()), SCHED_FIFO);
    const long long switchesBefore = voluntarySwitches(thread.threadId());
    run.play();
    pumpFor(5s);
    run.player.stop();
    const long long switches = voluntarySwitches(thread.threadId()) - switchesBefore;

    EXPECT_TRUE(thread.realtime());
    EXPECT_EQ(policyOf(thread.threadId()), SCHED_FIFO);
    ASSERT_GE(run.steps.size(), 4500u);
    EXPECT_GE(switches, static_cast<long long>(run.steps.size()));
    // The edges keep their grid: no more late than the 5 % a too-busy machine is told about (a shared,
    // loaded virtual machine stalls even a real-time thread now and then).
    std::size_t restarts = 0;
    std::size_t late = 0;
    for (std::size_t i = 1; i < run.steps.size(); ++i) {
        restarts += run.steps[i].scheduled != run.steps[i - 1].scheduled + 1ms;
        late += run.steps[i].played - run.steps[i].scheduled > lateEdgeBound(1ms);
    }
    EXPECT_LE(late, run.steps.size() / 20) << restarts << " grid restarts";
    rlimit limit{};
    getrlimit(RLIMIT_RTTIME, &limit);
    EXPECT_EQ(limit.rlim_cur, 20000u);
    EXPECT_EQ(limit.rlim_max, 40000u);
}

// SIGXCPU while a run plays (the kernel sends it at the soft limit; here another program does): the
// thread drops to normal scheduling for good, the run goes on, and one line on standard error says so.
TEST(RealtimeTimingThread, SigxcpuPutsTheThreadBackToNormalSchedulingAndTheRunGoesOn) {
    if (!realtimeAvailable())
        GTEST_SKIP() << kNoRealtime;
    OneMillisecondRun run;
    testing::internal::CaptureStderr();
    {
        TimingThread thread(run.player, run.waiter);
        EXPECT_EQ(policyOf(thread.threadId()), SCHED_FIFO);
        run.play();
        ASSERT_TRUE(pumpUntil([&] { return run.steps.size() >= 100; }));
        kill(getpid(), SIGXCPU);
        EXPECT_TRUE(pumpUntil([&] { return policyOf(thread.threadId()) == SCHED_OTHER; }));
        pumpFor(50ms);
        EXPECT_FALSE(thread.realtime());
        const std::size_t atDemotion = run.steps.size();
        EXPECT_TRUE(pumpUntil([&] { return run.steps.size() >= atDemotion + 200; }));
        EXPECT_EQ(policyOf(thread.threadId()), SCHED_OTHER);
        EXPECT_TRUE(run.player.playing());
        run.player.stop();
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("SIGXCPU"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

namespace {

// A message bus of this test's own, taken for the system bus, with a stand-in for RealtimeKit on it
// that applies the scheduling itself, as the real service does.
class PrivateSystemBus {
public:
    PrivateSystemBus() {
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>system</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(dir_.path())
                .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config.fileName()});
        if (!daemon_.waitForReadyRead(10000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
        service_.setProcessEnvironment(env);
        service_.start(QStringLiteral(FAKE_REALTIME_KIT), {});
        serviceReady_ = service_.waitForReadyRead(10000) && service_.readLine().trimmed() == "ready";
    }
    ~PrivateSystemBus() {
        for (QProcess* p : {&service_, &daemon_}) {
            p->kill();
            p->waitForFinished();
        }
    }
    bool ready() const { return serviceReady_; }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess service_;
    QString address_;
    bool serviceReady_ = false;
};

// Takes CAP_SYS_NICE from this thread (and the threads it starts from now on), as an ordinary user
// has none: SCHED_FIFO cannot be set directly any more.
bool giveUpSysNice() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    auto& word = data[CAP_SYS_NICE / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Where SCHED_FIFO cannot be set directly, RealtimeKit on the system bus is asked, without blocking:
// the thread plays at normal priority until the grant comes, then under SCHED_RR at priority 10 with
// the process's RLIMIT_RTTIME within the service's maximum, soft below hard; SIGXCPU puts it back.
TEST(RealtimeTimingThread, TakesRealtimeKitsGrantWithoutWaitingForIt) {
    if (!realtimeAvailable())
        GTEST_SKIP() << kNoRealtime << "; the stand-in for RealtimeKit needs it too";
    PrivateSystemBus bus;
    ASSERT_TRUE(bus.ready()) << "dbus-daemon or the stand-in for RealtimeKit did not start";
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    ASSERT_TRUE(giveUpSysNice());
    ASSERT_FALSE(realtimeAvailable());

    OneMillisecondRun run(Nanos{0});
    testing::internal::CaptureStderr();
    {
        TimingThread thread(run.player, run.waiter);
        EXPECT_FALSE(thread.realtime());
        EXPECT_EQ(policyOf(thread.threadId()), SCHED_OTHER);
        run.play();
        ASSERT_TRUE(pumpUntil([&] { return thread.realtime(); }));
        EXPECT_EQ(sched_getscheduler(thread.threadId()), SCHED_RR | SCHED_RESET_ON_FORK);
        sched_param priority{};
        sched_getparam(thread.threadId(), &priority);
        EXPECT_EQ(priority.sched_priority, 10);
        rlimit limit{};
        getrlimit(RLIMIT_RTTIME, &limit);
        EXPECT_LE(limit.rlim_max, 200000u);
        EXPECT_LT(limit.rlim_cur, limit.rlim_max);

        const std::size_t atGrant = run.steps.size();
        EXPECT_TRUE(pumpUntil([&] { return run.steps.size() >= atGrant + 200; }));
        kill(getpid(), SIGXCPU);
        EXPECT_TRUE(pumpUntil([&] { return policyOf(thread.threadId()) == SCHED_OTHER; }));
        const std::size_t atDemotion = run.steps.size();
        EXPECT_TRUE(pumpUntil([&] { return run.steps.size() >= atDemotion + 200; }));
        EXPECT_FALSE(thread.realtime());
        run.player.stop();
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SIGXCPU"), std::string::npos);
}
