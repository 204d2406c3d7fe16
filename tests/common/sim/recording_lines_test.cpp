#include "sim/RecordingLines.h"
#include "sim/VirtualTime.h"

#include <gtest/gtest.h>

TEST(RecordingLines, RecordsOnlyWhatReachesAnOpenPort) {
    VirtualTime time;
    RecordingLines lines(time);
    lines.setSignal(true); // not open yet
    lines.open();
    lines.setSignal(false);
    lines.setIndicator(true);
    lines.vanish();
    lines.setSignal(true);
    lines.close();
    EXPECT_EQ(lines.trace(), "open S0 I1");
    EXPECT_EQ(lines.ignored(), 3);
}

TEST(RecordingLines, BusyPortNeverOpens) {
    VirtualTime time;
    RecordingLines lines(time);
    lines.failOpen();
    EXPECT_FALSE(lines.open());
    lines.setIndicator(true);
    EXPECT_EQ(lines.trace(), "");
    EXPECT_EQ(lines.ignored(), 1);
}

// The levels as the serial driver holds them: RTS low and DTR as configured once the port is open,
// both low once it is let go, whatever was driven last (the driver drops them at the last close).
TEST(RecordingLines, LevelsFollowTheDriverAtOpenAndClose) {
    VirtualTime time;
    for (const bool dtrOnOpen : {true, false}) {
        RecordingLines lines(time, 0, dtrOnOpen);
        lines.open();
        EXPECT_FALSE(lines.signal());
        EXPECT_EQ(lines.indicator(), dtrOnOpen);
        lines.setSignal(true);
        lines.setIndicator(true);
        lines.close();
        EXPECT_FALSE(lines.signal());
        EXPECT_FALSE(lines.indicator());
        lines.open();
        EXPECT_FALSE(lines.signal());
        EXPECT_EQ(lines.indicator(), dtrOnOpen);
    }
}
