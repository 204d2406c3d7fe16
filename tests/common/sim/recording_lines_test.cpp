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
