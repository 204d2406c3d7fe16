#include "EmergencyStop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Port {
    int fd = -1;
    bool done = false; // the skip of the meter: nothing left to undo
};

// The fds the emergency way undid, in order.
template <std::size_t Size> std::vector<int> emergencyUndoes(emergency::Claims<Port, Size>& claims) {
    std::vector<int> undone;
    claims.claimEach([](const Port& port) { return port.done; },
                     [&](Port& port) { undone.push_back(port.fd); });
    return undone;
}

} // namespace

// Whichever of the orderly and the emergency way comes first undoes a thing; the other leaves it
// alone, and nothing is undone twice.
TEST(Claims, EachThingIsUndoneOnceByWhicheverWayComesFirst) {
    emergency::Claims<Port> claims;
    const int first = claims.hold([](Port& port) { port.fd = 10; });
    const int second = claims.hold([](Port& port) { port.fd = 11; });
    const int finished = claims.hold([](Port& port) {
        port.fd = 12;
        port.done = true;
    });
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(finished, 0);

    ASSERT_TRUE(claims.claim(first));
    EXPECT_EQ(emergencyUndoes(claims), (std::vector<int>{11}));
    EXPECT_EQ(emergencyUndoes(claims), std::vector<int>{});
    EXPECT_FALSE(claims.claim(second));
    // Skipped, so still the orderly way's.
    EXPECT_TRUE(claims.claim(finished));

    // A slot given back is held again, and its new thing undone.
    claims.free(first);
    EXPECT_EQ(claims.hold([](Port& port) { port.fd = 13; }), first);
    EXPECT_EQ(emergencyUndoes(claims), (std::vector<int>{13}));
}

// A thing kept nowhere, because the table was full, is the orderly way's alone.
TEST(Claims, AFullTableKeepsNothingMore) {
    emergency::Claims<Port, 2> claims;
    EXPECT_GE(claims.hold([](Port& port) { port.fd = 1; }), 0);
    EXPECT_GE(claims.hold([](Port& port) { port.fd = 2; }), 0);
    const int none = claims.hold([](Port& port) { port.fd = 3; });
    EXPECT_EQ(none, -1);
    EXPECT_TRUE(claims.claim(none));
    claims.free(none);
    EXPECT_EQ(emergencyUndoes(claims), (std::vector<int>{1, 2}));
}

// The two ways racing from two threads: every round exactly one of them wins.
TEST(Claims, RacingWaysNeverBothWin) {
    constexpr int kRounds = 5000;
    emergency::Claims<Port, 1> claims;
    int doubles = 0;
    int neither = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int slot = claims.hold([&](Port& port) { port.fd = round; });
        ASSERT_EQ(slot, 0);
        std::atomic<bool> go{false};
        std::size_t undone = 0;
        std::thread emergencyWay([&] {
            while (!go.load()) {
            }
            undone = emergencyUndoes(claims).size();
        });
        go.store(true);
        const bool orderly = claims.claim(slot);
        emergencyWay.join();
        doubles += orderly && undone == 1;
        neither += !orderly && undone == 0;
        claims.free(slot);
    }
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(neither, 0);
}

// A timing thread sets a line while the emergency way drops it: a use that began before the drop
// lands before it, and none begins after it, so the line always ends low.
TEST(Claims, NoUseLandsAfterTheEmergencyUndo) {
    constexpr int kRounds = 50;
    emergency::Claims<Port, 1> claims;
    int leftHigh = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int slot = claims.hold([&](Port& port) { port.fd = round; });
        ASSERT_EQ(slot, 0);
        std::atomic<bool> inUse{false};
        std::atomic<bool> high{false};
        std::thread timingThread([&] {
            ASSERT_TRUE(claims.beginUse(slot));
            inUse.store(true);
            // The ioctl: a while between deciding to set the line and its landing.
            for (std::atomic<int> spin{0}; spin.load() < 1000 + 100 * round; spin.fetch_add(1)) {
            }
            high.store(true);
            claims.endUse(slot);
        });
        while (!inUse.load()) {
        }
        claims.claimEach([&](Port&) { high.store(false); });
        timingThread.join();
        leftHigh += high.load();
        EXPECT_FALSE(claims.beginUse(slot));
        claims.free(slot);
    }
    EXPECT_EQ(leftHigh, 0);
}
