// The simulator that tests and benchmarks put in place of libbrenlo.so.

#include "brenlo_port.h"
#include "brenlo_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Bit 6 of `count` modem status reads, as "1"/"0".
std::string inputs(int count, std::uint32_t port = 0x3FE) {
    std::string bits;
    // Each read samples the wave one step later than the read before it, so the text is a timeline
    // with one character per step.
    for (int i = 0; i < count; ++i)
        bits += (DlPortReadPortUchar(port) & 0x40) ? '1' : '0';
    return bits;
}

TEST(Simulator, SteppedWaveRisesAtTimeZeroAndKeepsItsDuty) {
    struct Case {
        double hz;
        double duty;
        std::uint64_t stepNs;
        const char* bits;
    };
    // At 100 Hz a period is 10 ms, so 1 ms steps give ten samples. With 25 % duty the input is
    // high for 2.5 ms, which covers the samples at 0, 1 and 2 ms: three ones, then seven zeros.
    const Case cases[] = {
        {100, 50, 1'000'000, "11111000001111100000"},
        {100, 25, 1'000'000, "11100000001110000000"},
        {250, 50, 1'000'000, "11001100110011001100"},
        {1000, 50, 100'000, "11111000001111100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz " << c.duty << " %");
        // Resetting first lets each row start at time zero, whatever the row before it read.
        brenlo_sim_reset();
        brenlo_sim_set_step(c.stepNs);
        brenlo_sim_set_wave(c.hz, c.duty);
        EXPECT_EQ(inputs(20), c.bits);
    }
}

TEST(Simulator, ConstantInputOnlyBit6FollowsItOnlyInTheModemStatus) {
    brenlo_sim_reset();
    brenlo_sim_set_other_status_bits(0xFF);
    // With the other bits at 0xFF and the input low, only bit 6 (0x40) is missing: 0xBF.
    EXPECT_EQ(DlPortReadPortUchar(0x2FE), 0xBF);
    brenlo_sim_set_level(1);
    EXPECT_EQ(DlPortReadPortUchar(0x3FE), 0xFF);
    EXPECT_EQ(DlPortReadPortUchar(0x3FD), 0x00) << "line status is not the modem status";
    // The line status read counts too, and as the latest it is the port reported.
    EXPECT_EQ(brenlo_sim_reads(), 3u);
    EXPECT_EQ(brenlo_sim_last_read_port(), 0x3FDu);
}

TEST(Simulator, RecordsWritesInOrder) {
    brenlo_sim_reset();
    DlPortWritePortUchar(0x2FC, 1);
    DlPortWritePortUchar(0x2FB, 0);
    DlPortWritePortUchar(0x2FC, 0);
    std::vector<std::pair<std::uint32_t, int>> writes;
    std::uint32_t port = 0;
    std::uint8_t value = 0;
    // The loop relies on write_at answering false past the last write.
    for (std::size_t i = 0; brenlo_sim_write_at(i, &port, &value); ++i)
        writes.emplace_back(port, value);
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint32_t, int>>{{0x2FC, 1}, {0x2FB, 0}, {0x2FC, 0}}));
    EXPECT_EQ(brenlo_sim_write_count(), 3u);
    brenlo_sim_clear_writes();
    EXPECT_EQ(brenlo_sim_write_count(), 0u);
}

} // namespace
