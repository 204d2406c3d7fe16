/*
 * Feeds key strings to a converter that turns a frequency in Hz into a period in ms, then checks
 * the field, the unit flag and the stored entry. Each table row starts with a fresh field and
 * converter, so rows do not affect each other. The entry is kept apart from the field: converting
 * replaces what is shown but leaves the typed text. The last test counts the unit-change
 * callbacks.
 */
#include "Converter.h"
#include "Keys.h"
#include "RowNames.h"
#include "sim/SimField.h"

#include <gtest/gtest.h>

namespace {

// Keys: digits, and '>' for ">>".
struct ConverterCase {
    const char* keys;
    // Three cells, padded on the left with spaces.
    const char* shown;
    bool hzShown;
    // The entry text keeps its leading 0 even when the field has no room for it: 500 is stored as
    // 0500.
    const char* frequencyHz;
};

// The keys as a name: ">>" as "Conv", nothing as "none".
void PrintTo(const ConverterCase& c, std::ostream* os) {
    // GoogleTest allows only letters, digits and underscores in parameterised test names, so '>'
    // has to be spelled out and the empty string needs a word.
    const std::string keys = c.keys;
    if (keys.empty())
        *os << "none";
    for (const char k : keys)
        *os << (k == '>' ? std::string("Conv") : std::string(1, k));
}

class ConverterKeys : public testing::TestWithParam<ConverterCase> {};

} // namespace

TEST_P(ConverterKeys, ShowsEntryOrResult) {
    const ConverterCase& c = GetParam();
    SimField field(3, false, QStringLiteral("0"));
    pulmark::Converter converter(field);
    typeKeys(converter, c.keys, {{'>', [&] { converter.convert(); }}});
    EXPECT_EQ(field.shown(), c.shown);
    EXPECT_EQ(converter.hzShown(), c.hzShown);
    EXPECT_EQ(converter.frequencyHz().text(), c.frequencyHz);
}

// Results are 1000 / Hz to the nearest whole number: 7 gives 142.86, shown as 143. The halves here
// end on the even number: 62.5 as 62, 12.5 as 12, 2.5 as 2. For 1 Hz the result, 1000, does not
// fit three cells and 0 is shown. A fourth digit, as in 5001, resets the entry to 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConverterKeys,
    testing::Values(
        // results
        ConverterCase{">", "  0", false, "0"}, ConverterCase{"1>", "  0", false, "01"},
        ConverterCase{"2>", "500", false, "02"}, ConverterCase{"3>", "333", false, "03"},
        ConverterCase{"7>", "143", false, "07"}, ConverterCase{"16>", " 62", false, "016"},
        ConverterCase{"80>", " 12", false, "080"}, ConverterCase{"333>", "  3", false, "0333"},
        ConverterCase{"400>", "  2", false, "0400"}, ConverterCase{"500>", "  2", false, "0500"},
        ConverterCase{"3>>", "333", false, "03"},
        // a digit after a result starts a new entry
        ConverterCase{"3>4", " 04", true, "04"}, ConverterCase{"500>16", "016", true, "016"},
        // entries
        ConverterCase{"", "  0", true, "0"}, ConverterCase{"5", " 05", true, "05"},
        ConverterCase{"50", "050", true, "050"}, ConverterCase{"500", "500", true, "0500"},
        ConverterCase{"5001", "  0", true, "0"}, ConverterCase{"0", "  0", true, "0"},
        ConverterCase{"5001>", "  0", false, "0"}),
    RowName());

// A new converter already shows Hz, so the first digit changes nothing. The first convert()
// switches to ms and the repeat does not count; then 4 starts a new entry and switches back, and 5
// merely extends it, giving two changes.
TEST(Converter, TellsTheWindowOnlyWhenTheUnitsChange) {
    SimField field(3, false);
    pulmark::Converter converter(field);
    int changes = 0;
    converter.onUnitsChanged = [&] { ++changes; };
    converter.appendDigit('3');
    EXPECT_EQ(changes, 0);
    converter.convert();
    converter.convert();
    EXPECT_EQ(changes, 1);
    converter.appendDigit('4');
    converter.appendDigit('5');
    EXPECT_EQ(changes, 2);
}
