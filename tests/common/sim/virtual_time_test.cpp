#include "LinePlayer.h"
#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Records the virtual moments (in ms) at which a timer ticked.
struct Ticks {
    explicit Ticks(VirtualTime& time) : time(time), timer(time.createTimer()) {
        timer->onTimeout = [this] { at.push_back(static_cast<int>(this->time.now() / 1ms)); };
    }
    VirtualTime& time;
    std::unique_ptr<Timer> timer;
    std::vector<int> at;
};

} // namespace

TEST(VirtualTime, TimerKeepsItsCycleWhenSetToWhatItAlreadyHas) {
    VirtualTime time;
    Ticks t(time);
    t.timer->setInterval(100);
    t.timer->start();
    time.advance(150ms);
    t.timer->setInterval(100); // same interval: no restart
    t.timer->start();          // already running: no restart
    time.advance(100ms);
    EXPECT_EQ(t.at, (std::vector<int>{100, 200}));
}

TEST(VirtualTime, NewIntervalOrRestartBeginsAFreshInterval) {
    VirtualTime time;
    Ticks t(time);
    t.timer->setInterval(100);
    t.timer->start();
    time.advance(150ms);
    t.timer->setInterval(30); // fresh interval from 150
    time.advance(70ms);
    t.timer->stop();
    time.advance(5ms);
    t.timer->start(); // fresh interval from 225
    time.advance(40ms);
    EXPECT_EQ(t.at, (std::vector<int>{100, 180, 210, 255}));
}

// While the GUI thread is blocked nothing ticks; the next event handling gives one tick for all the
// missed ones, and the timer stays on its original grid.
TEST(VirtualTime, LateTicksAreNotMadeUpFor) {
    VirtualTime time;
    Ticks t(time);
    t.timer->setInterval(10);
    t.timer->start();
    time.waitUntil(35ms);
    EXPECT_TRUE(t.at.empty());
    time.processEvents();
    time.processEvents();
    EXPECT_EQ(t.at, (std::vector<int>{35}));
    time.advance(10ms);
    EXPECT_EQ(t.at, (std::vector<int>{35, 40}));
}

TEST(VirtualTime, PostedActionsAndTicksRunInTimeOrder) {
    VirtualTime time;
    Ticks t(time);
    std::vector<std::string> log;
    t.timer->setInterval(10);
    t.timer->onTimeout = [&] { log.push_back("tick@" + std::to_string(time.now() / 1ms)); };
    t.timer->start();
    time.post(15ms, [&] { log.push_back("click@" + std::to_string(time.now() / 1ms)); });
    time.post(10ms, [&] { log.push_back("early@" + std::to_string(time.now() / 1ms)); });
    time.advance(20ms);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@10", "early@10", "click@15", "tick@20"}));
}

TEST(VirtualTime, SecondsDigitFollowsTheWallClock) {
    VirtualTime time(59s + 500ms);
    EXPECT_EQ(time.secondsDigit(), 9);
    time.advance(500ms);
    EXPECT_EQ(time.secondsDigit(), 0);
    time.advance(1s);
    EXPECT_EQ(time.secondsDigit(), 1);
}

// A timer destroyed while running, before time moves or from another timer's tick, never ticks
// again, while the timers beside it go on.
TEST(VirtualTime, DestroyedTimerNeverTicks) {
    VirtualTime time;
    int destroyedTicks = 0;
    auto early = time.createTimer();
    auto late = time.createTimer();
    for (auto* timer : {early.get(), late.get()}) {
        timer->onTimeout = [&destroyedTicks] { ++destroyedTicks; };
        timer->setInterval(5);
        timer->start();
    }
    Ticks survivor(time);
    survivor.timer->onTimeout = [&] {
        survivor.at.push_back(static_cast<int>(time.now() / 1ms));
        late.reset();
    };
    survivor.timer->setInterval(4);
    survivor.timer->start();
    early.reset();
    time.advance(10ms);
    time.processEvents();
    EXPECT_EQ(destroyedTicks, 0);
    EXPECT_EQ(survivor.at, (std::vector<int>{4, 8}));
}

// A timing loop added to virtual time plays at its own deadlines, interleaved with timer ticks; its
// reports reach the GUI thread at the moment they were posted. While the GUI thread is blocked the
// loop goes on, and its reports wait for the next event handling.
TEST(VirtualTime, RunsATimingLoopAtItsDeadlinesAsItsThreadWould) {
    VirtualTime time;
    RecordingLines lines(time);
    lines.open();
    LinePlayer player(lines, time, time, time);
    time.addTimingLoop(player);
    std::vector<std::string> log;
    player.onStep = [&](const PlayedStep& s) {
        log.push_back("step" + std::to_string(s.index) + "@" + std::to_string(time.now() / 1ms));
    };
    Ticks t(time);
    t.timer->onTimeout = [&] { log.push_back("tick@" + std::to_string(time.now() / 1ms)); };
    t.timer->setInterval(15);
    t.timer->start();
    player.play(10ms, stepList({{true, 10ms}, {false, 10ms}, {true, 10ms}, {false, 10ms}}));
    time.advance(25ms);
    time.waitUntil(45ms);
    EXPECT_EQ(lines.signalTrace(), "1010");
    EXPECT_EQ(lines.events().back().at, 40ms);
    time.processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"step0@10", "tick@15", "step1@20", "tick@45", "step2@45",
                                             "step3@45"}));
    time.removeTimingLoop(player);
}

// A wake during a timing sleep ends it at once, without moving time; one while nobody sleeps changes
// nothing.
TEST(VirtualTime, AWakeEndsTheTimingSleepInProgress) {
    VirtualTime time;
    time.duringNextSleep([&] {
        time.advance(1s);
        time.wake();
    });
    time.sleepUntil(1h);
    EXPECT_EQ(time.now(), 1s);
    time.wake();
    time.sleepUntil(1h);
    EXPECT_EQ(time.now(), 1h);
}
