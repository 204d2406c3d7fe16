#include "RealSeams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The real timer under the Qt event loop: ticks arrive as events, a stopped timer stays quiet,
// and re-setting what it already has is accepted. (Its rate is measured by the benchmarks.)
TEST(SystemTimer, TicksUnderTheEventLoopAndStops) {
    SystemTimerFactory factory;
    auto timer = factory.createTimer();
    int ticks = 0;
    timer->onTimeout = [&] { ++ticks; };
    timer->setInterval(2);
    timer->start();
    timer->setInterval(2);
    timer->start();
    EXPECT_TRUE(timer->isEnabled());
    QElapsedTimer guard;
    guard.start();
    while (ticks < 3 && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(ticks, 3);
    timer->stop();
    const int atStop = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, atStop);
}

// A wake-up that comes many intervals late gives one tick, and a timer restarted after such a
// gap begins a fresh interval instead of delivering the expirations it had piled up.
TEST(SystemTimer, LateExpirationsGiveOneTickAndARestartDropsThem) {
    SystemTimerFactory factory;
    auto timer = factory.createTimer();
    int ticks = 0;
    timer->onTimeout = [&] { ++ticks; };
    timer->setInterval(1);
    timer->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QElapsedTimer guard;
    guard.start();
    while (ticks == 0 && guard.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer->stop();
    timer->setInterval(3600000);
    timer->start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

// The longest half-period of the long-period generator, 299970000 ms, armed beside a short timer:
// it is taken whole (not cut to 32 bits of nanoseconds or to zero), so it stays quiet while the
// short one ticks.
TEST(SystemTimer, ArmsTheLongestHalfPeriodWhole) {
    SystemTimerFactory factory;
    auto longest = factory.createTimer();
    auto probe = factory.createTimer();
    int longTicks = 0;
    int probeTicks = 0;
    longest->onTimeout = [&] { ++longTicks; };
    probe->onTimeout = [&] { ++probeTicks; };
    longest->setInterval(299970000);
    longest->start();
    probe->setInterval(1);
    probe->start();
    EXPECT_EQ(longest->interval(), 299970000);
    EXPECT_TRUE(longest->isEnabled());

    QElapsedTimer guard;
    guard.start();
    while (probeTicks < 5 && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(probeTicks, 5);
    EXPECT_EQ(longTicks, 0);
}

// A wake ends the sleep it interrupts, or the next one when it comes first. The sleeps are to a
// deadline a minute off, so a lost wake fails the test instead of holding it.
TEST(SystemInterruptibleWaiter, AWakeEndsASleepAtOnce) {
    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    const auto sleepsFor = [&](Nanos deadline) {
        const Nanos start = clock.monotonic();
        waiter.sleepUntil(deadline);
        return clock.monotonic() - start;
    };
    waiter.wake();
    EXPECT_LT(sleepsFor(clock.monotonic() + std::chrono::minutes(1)), std::chrono::seconds(10));
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waiter.wake();
    });
    const Nanos slept = sleepsFor(clock.monotonic() + std::chrono::minutes(1));
    other.join();
    EXPECT_LT(slept, std::chrono::seconds(10));
}

TEST(SystemInterruptibleWaiter, SleepsUntilTheDeadline) {
    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    const Nanos deadline = clock.monotonic() + std::chrono::milliseconds(3);
    waiter.sleepUntil(deadline);
    EXPECT_GE(clock.monotonic(), deadline);
    waiter.sleepUntil(deadline - std::chrono::seconds(1));
}

// A traced waiter records each sleep in order: a timed one with its real sleep ending before the
// deadline and its spin ending at or after it, one woken early as woken, and no more than there is
// room for.
TEST(SystemInterruptibleWaiter, RecordsItsSleepsIntoATrace) {
    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    WakeTrace trace(2);
    waiter.traceInto(&trace);
    const Nanos deadline = clock.monotonic() + std::chrono::milliseconds(5);
    waiter.sleepUntil(deadline);
    waiter.wake();
    waiter.sleepUntil(clock.monotonic() + std::chrono::minutes(1));
    waiter.sleepUntil(clock.monotonic() + std::chrono::milliseconds(1));
    waiter.traceInto(nullptr);

    ASSERT_EQ(trace.records().size(), 2u);
    const WakeRecord& timed = trace.records()[0];
    EXPECT_EQ(timed.deadline, deadline);
    EXPECT_GT(timed.sleepEnd, Nanos{0});
    EXPECT_LT(timed.sleepEnd, deadline);
    EXPECT_GE(timed.woke, timed.sleepEnd);
    EXPECT_GE(timed.returned, deadline);
    EXPECT_GE(timed.faultsAtReturn, timed.faultsAtEntry);
    EXPECT_FALSE(timed.interrupted);
    const WakeRecord& woken = trace.records()[1];
    EXPECT_TRUE(woken.interrupted);
    EXPECT_EQ(woken.woke, Nanos{0});
    EXPECT_LT(woken.returned, woken.deadline);
}

// Tasks posted from another thread run on the GUI thread, in the order posted.
TEST(QtGuiQueue, RunsTasksFromAnotherThreadOnTheGuiThreadInOrder) {
    QtGuiQueue gui;
    std::vector<int> order;
    bool onGuiThread = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            gui.post([&, i] {
                order.push_back(i);
                onGuiThread =
                    onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    QElapsedTimer guard;
    guard.start();
    while (order.size() < 100 && guard.elapsed() < 10000)
        QCoreApplication::processEvents();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(onGuiThread);
}

// A wakeup asked for from another thread runs its task on the GUI thread, through its eventfd or, with
// no descriptor left for one, through Qt's queue; once destroyed, it runs nothing.
TEST(QtGuiQueue, AWakeupRunsItsTaskWithOrWithoutADescriptorLeft) {
    for (const bool descriptorsLeft : {true, false}) {
        QtGuiQueue gui;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (!descriptorsLeft) {
            // Every descriptor below the lowest free one is in use: no new one can be made.
            const int lowestFree = ::dup(0);
            ASSERT_GE(lowestFree, 0);
            ::close(lowestFree);
            rlimit none = saved;
            none.rlim_cur = static_cast<rlim_t>(lowestFree);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        }
        int runs = 0;
        bool onGuiThread = false;
        std::unique_ptr<GuiWakeup> wakeup = gui.wakeup([&] {
            ++runs;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        std::thread([&] { wakeup->request(); }).join();
        QElapsedTimer guard;
        guard.start();
        while (runs == 0 && guard.elapsed() < 10000)
            QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1) << "descriptors left: " << descriptorsLeft;
        EXPECT_TRUE(onGuiThread);
        wakeup->request();
        wakeup.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1) << "a destroyed wakeup ran its task; descriptors left: " << descriptorsLeft;
    }
}

// A timing thread playing 1 ms steps asks for a wakeup a thousand times a second: the window takes
// them in batches, one run per gap at most, and none is lost.
TEST(QtGuiQueue, AWakeupRunsAtMostOncePerGapAndTakesTheRequestsMadeMeanwhile) {
    QtGuiQueue gui;
    std::vector<qint64> runsAt;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<GuiWakeup> wakeup = gui.wakeup([&] { runsAt.push_back(clock.nsecsElapsed()); });
    const auto runUntil = [&](std::size_t runs) {
        QElapsedTimer guard;
        guard.start();
        while (runsAt.size() < runs && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    };
    std::thread([&] { wakeup->request(); }).join();
    runUntil(1);
    ASSERT_EQ(runsAt.size(), 1u);
    // Three requests while the gap lasts come to one run, after it.
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            wakeup->request();
    }).join();
    runUntil(2);
    ASSERT_EQ(runsAt.size(), 2u);
    // The gap starts just before the task runs, within the millisecond.
    EXPECT_GE(runsAt[1] - runsAt[0],
              std::chrono::nanoseconds(QtGuiQueue::kLeastGap - std::chrono::milliseconds(1)).count());
    // Quiet from here: no request, no run.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 3 * QtGuiQueue::kLeastGap.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(runsAt.size(), 2u);
}
