#include "RealSeams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

// The longest half-period, 299970000 ms, armed on the real timer beside a short one: it is taken
// whole (not cut to 32 bits of nanoseconds or to zero), so it stays quiet while the short one ticks.
TEST(LunnickRealTimer, ArmsTheLongestHalfPeriod) {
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
