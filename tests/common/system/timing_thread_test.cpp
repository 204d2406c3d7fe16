#include "LinePlayer.h"
#include "RealSeams.h"
#include "TimingThread.h"
#include "sim/RecordingLines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Handles Qt events until `done` holds, for ten seconds at most.
template <typename Done> bool pumpUntil(Done done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

// The player on its real thread and the real clock (correctness only: the timing itself is the
// benchmarks' business). Edges come in order, no earlier than due, and are reported in order on the
// GUI thread; a stop in the middle of an hour-long wait ends the run at once, and the thread is
// joined while another such wait is in progress.
TEST(TimingThread, PlaysOnTheRealClockStopsAtOnceAndJoins) {
    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    QtGuiQueue gui;
    RecordingLines lines(clock, 64);
    lines.open();
    LinePlayer player(lines, clock, waiter, gui);
    std::vector<PlayedStep> steps;
    bool ended = false;
    bool onGuiThread = true;
    player.onStep = [&](const PlayedStep& s) {
        steps.push_back(s);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    player.onEnd = [&] { ended = true; };
    {
        TimingThread thread(player, waiter);
        std::vector<LineStep> list;
        for (int i = 0; i < 20; ++i)
            list.push_back({i % 2 == 0, 2ms});
        player.play(clock.monotonic() + 2ms, stepList(list));
        ASSERT_TRUE(pumpUntil([&] { return ended; }));
        ASSERT_EQ(steps.size(), 20u);
        EXPECT_TRUE(onGuiThread);
        EXPECT_EQ(lines.signalTrace(), "10101010101010101010");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].index, i);
            EXPECT_GE(steps[i].played, steps[i].scheduled);
            EXPECT_LE(steps[i].played, lines.events()[i + 1].at);
            if (i > 0) {
                EXPECT_GT(steps[i].scheduled, steps[i - 1].played);
            }
        }

        player.play(clock.monotonic(), stepList({{true, 1h}, {false, 1h}}));
        ASSERT_TRUE(pumpUntil([&] { return steps.size() == 21; }));
        player.stop();
        EXPECT_FALSE(player.playing());
        const std::size_t recorded = lines.events().size();
        std::this_thread::sleep_for(20ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(lines.events().size(), recorded);
        EXPECT_EQ(steps.size(), 21u);

        player.play(clock.monotonic() + 1h, stepList({{true, 1h}}));
    }
    EXPECT_EQ(lines.signalTrace(), "101010101010101010101");
}

namespace {

// Lines that note which thread set DTR.
class IndicatorThreads final : public SerialLines {
public:
    bool open() override { return true; }
    void close() override {}
    void setSignal(bool) override {}
    void setIndicator(bool) override { (std::this_thread::get_id() == gui_ ? byGui : byOther).fetch_add(1); }
    std::atomic<int> byGui{0};
    std::atomic<int> byOther{0};

private:
    std::thread::id gui_ = std::this_thread::get_id();
};

} // namespace

// While a run plays, the indicator levels the GUI thread asks for are set by the timing thread, so
// the GUI thread never holds the lines while the timing thread may need them; before and after the
// run, by the GUI thread at once.
TEST(TimingThread, SetsTheIndicatorForTheGuiThreadWhileARunPlays) {
    SystemClock clock;
    SystemInterruptibleWaiter waiter;
    QtGuiQueue gui;
    IndicatorThreads lines;
    LinePlayer player(lines, clock, waiter, gui);
    TimingThread thread(player, waiter);
    player.setIndicator(true);
    EXPECT_EQ(lines.byGui, 1);
    player.play(clock.monotonic() + 1h, stepList({{true, 1h}}));
    for (int i = 0; i < 10; ++i)
        player.setIndicator(i % 2 == 0);
    EXPECT_TRUE(pumpUntil([&] { return lines.byOther == 10; }));
    player.stop();
    player.setIndicator(true);
    EXPECT_EQ(lines.byGui, 2);
    EXPECT_EQ(lines.byOther, 10);
}
