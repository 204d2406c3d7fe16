/*
 * Types key sequences into a wave generator and checks, as exact strings, both what the engine
 * keeps and what the display cells show. Each table row gets a fresh generator, so its keys act on
 * the start-up state of period 0, duty 50 and period mode. The remaining tests cover what a table
 * of results can't: how often fields are written, and a frequency separator other than the comma.
 */
#include "GeneratorFixture.h"
#include "RowNames.h"

#include <gtest/gtest.h>

namespace {

// Keys as a user presses them from start-up: digits, 'D' for "Del", 'f' for "f [ms]", '%' for "%".
struct EntryCase {
    const char* keys;
    // The raw entry, leading zero included: "5" after the initial "0" gives "05". A digit that
    // takes it past 500 resets it, so "5001" ends as "0".
    const char* periodMs;
    // The last three characters, padded on the left: "0500" shows "500", "05" shows " 05".
    const char* periodShown;
    // Stays 0 for periods under 2 ms, so "1" shows 0 and not 1000. Ties round to even: 1000 / 256
    // = 3.90625 gives "3,9062".
    const char* frequencyShown;
    const char* dutyPercent;
    const char* dutyShown;
    const char* highPercent;
    // 100 minus the typed duty, even when that duty is rejected: "%7" extends 50 to 507, the duty
    // drops to "0", and this becomes 100 - 507 = -407.
    const char* lowPercent;
};

// The keys as a name: "%" as "Duty", nothing as "none".
void PrintTo(const EntryCase& c, std::ostream* os) {
    const std::string keys = c.keys;
    // An empty string would leave the loop below nothing to print, and a gtest test name can't be
    // empty.
    if (keys.empty())
        *os << "none";
    for (const char k : keys)
        *os << (k == '%' ? std::string("Duty") : std::string(1, k));
}

// Serves the TEST_P only; the plain TESTs of the same suite name derive from testing::Test.
class WaveEntry : public testing::TestWithParam<EntryCase> {};

} // namespace

TEST_P(WaveEntry, ValueFieldsDisplayAndShares) {
    const EntryCase& c = GetParam();
    Generator g;
    g.press(c.keys);
    EXPECT_EQ(g.engine.periodMs().text(), c.periodMs);
    EXPECT_EQ(g.period.shown(), c.periodShown);
    EXPECT_EQ(g.frequency.shown(), c.frequencyShown);
    EXPECT_EQ(g.engine.dutyPercent().text(), c.dutyPercent);
    EXPECT_EQ(g.duty.shown(), c.dutyShown);
    EXPECT_EQ(g.engine.highPercent().text(), c.highPercent);
    EXPECT_EQ(g.engine.lowPercent().text(), c.lowPercent);
}

// In the last row, "%D2" makes the duty "02", "f6" the period "06", and "%5" extends the kept duty
// to "025".
INSTANTIATE_TEST_SUITE_P(Keys, WaveEntry,
                         testing::Values(
                             // period mode from start-up
                             EntryCase{"", "0", "  0", "       0", "50", "50", "50", "50"},
                             EntryCase{"5", "05", " 05", "     200", "50", "50", "50", "50"},
                             EntryCase{"50", "050", "050", "      20", "50", "50", "50", "50"},
                             EntryCase{"500", "0500", "500", "       2", "50", "50", "50", "50"},
                             EntryCase{"5001", "0", "  0", "       0", "50", "50", "50", "50"},
                             EntryCase{"1", "01", " 01", "       0", "50", "50", "50", "50"},
                             EntryCase{"0", "0", "  0", "       0", "50", "50", "50", "50"},
                             EntryCase{"3", "03", " 03", "333,3333", "50", "50", "50", "50"},
                             EntryCase{"11", "011", "011", " 90,9091", "50", "50", "50", "50"},
                             EntryCase{"256", "0256", "256", "  3,9062", "50", "50", "50", "50"},
                             EntryCase{"400", "0400", "400", "     2,5", "50", "50", "50", "50"},
                             EntryCase{"3D", "0", "  0", "       0", "50", "50", "50", "50"},
                             // a shorter value after a longer one leaves no stale cells
                             EntryCase{"3D7", "07", " 07", "142,8571", "50", "50", "50", "50"},
                             // duty mode
                             EntryCase{"%7", "0", "  0", "       0", "0", " 0", "0", "-407"},
                             EntryCase{"%D25", "0", "  0", "       0", "025", "25", "025", "75"},
                             EntryCase{"%D7", "0", "  0", "       0", "07", "07", "07", "93"},
                             EntryCase{"%D99", "0", "  0", "       0", "099", "99", "099", "1"},
                             EntryCase{"%D991", "0", "  0", "       0", "0", " 0", "0", "-891"},
                             EntryCase{"%D0", "0", "  0", "       0", "0", " 0", "0", "100"},
                             EntryCase{"%D100", "0", "  0", "       0", "0", " 0", "0", "0"},
                             // each mode feeds its own field
                             EntryCase{"%D2f6%5", "06", " 06", "166,6667", "025", "25", "025", "75"}),
                         RowName());

TEST(WaveEntry, SwitchingModesChangesNothingShown) {
    Generator g;
    g.press("7");
    // Counting writes also catches a redraw of identical text, which comparing shown() would miss.
    const int writes = g.period.writes() + g.frequency.writes() + g.duty.writes();
    g.engine.selectDutyEntry();
    g.engine.selectDutyEntry();
    g.engine.selectPeriodEntry();
    g.engine.selectPeriodEntry();
    EXPECT_EQ(g.period.writes() + g.frequency.writes() + g.duty.writes(), writes);
    EXPECT_EQ(g.engine.mode(), pulmark::EntryMode::Period);
    EXPECT_EQ(g.engine.periodMs().text(), "07");
    EXPECT_EQ(g.engine.dutyPercent().text(), "50");
}

TEST(WaveEntry, DelOnAnEmptyEntryDrawsNothing) {
    Generator g;
    g.engine.clearEntry();
    EXPECT_EQ(g.period.writes() + g.frequency.writes(), 0);
}

// Any separator other than the comma has no glyph of its own: its cell shows blank.
TEST(WaveEntry, FrequencyWithAnotherLocaleSeparator) {
    VirtualRig rig;
    SimField period(3, true, QStringLiteral("0")), frequency(8, true, QStringLiteral("0")), duty(2, true);
    // Declared last, so the engine is destroyed before the rig and fields it was given.
    pulmark::WaveEngine engine(rig.lines, rig.time, rig.time, rig.player, period, frequency, duty,
                               QStringLiteral("."));
    engine.appendDigit('3');
    EXPECT_EQ(frequency.shown(), "333 3333");
}
