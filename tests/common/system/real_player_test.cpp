#include "LinePlayer.h"
#include "RealSeams.h"
#include "TimingThread.h"
#include "sim/RecordingLines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The longest half-period, 299970000 ms, on the real timing thread: its deadline is taken whole (not
// cut to 32 bits or to zero), so no edge comes, and OFF ends the long sleep at once. A short wave on
// the same player afterwards shows that edges do come and are reported on this thread.
TEST(RealPlayer, WaitsOutTheLongestHalfAndStopsAtOnce) {
    SystemSeams seams;
    RecordingLines lines(seams.clock);
    lines.open();
    lines.clear();
    LinePlayer player(lines, seams.clock, seams.timingWaiter, seams.gui);
    TimingThread timing(player, seams.timingWaiter);
    int reported = 0;
    player.onStep = [&](const PlayedStep&) { ++reported; };

    const Nanos longest = 299'970'000ms;
    player.play(seams.clock.monotonic() + longest, stepList({{true, longest}, {false, longest}}, 0));
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    elapsed.restart();
    player.stop();
    EXPECT_LT(elapsed.elapsed(), 100);
    EXPECT_EQ(lines.trace(), "");
    EXPECT_EQ(reported, 0);

    player.play(seams.clock.monotonic() + 1ms, stepList({{true, 1ms}, {false, 1ms}}, 0));
    elapsed.restart();
    while (reported < 5 && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    player.stop();
    EXPECT_GE(reported, 5);
    EXPECT_EQ(lines.signalTrace().substr(0, 5), "10101");
}
