/*
 * Checks the way from the system's memory report to the two figures shown to the user. Report text
 * is parsed into byte counts or refused as a whole, and the counts are then formatted as kilobytes
 * in a locale and as a free percentage. Table rows hold the fixed inputs, while one test reads the
 * machine it runs on and can therefore check only relations between the numbers.
 */
#include "MemoryStatus.h"
#include "RowNames.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A 64-bit type, so products such as 16284332 * KiB, about 16.7 thousand million, do not overflow
// an int.
constexpr std::uint64_t KiB = 1024;

struct MeminfoCase {
    const char* name;
    const char* text;
    // Empty when the text must be refused.
    std::optional<MemoryStatus> expected;
};

PRINT_ROW_BY_NAME(MeminfoCase)

class Meminfo : public testing::TestWithParam<MeminfoCase> {};

TEST_P(Meminfo, Parses) {
    const MeminfoCase& c = GetParam();
    const auto status = parseMeminfo(QByteArray(c.text));
    // Fatal, because the expected value is read below whenever the parser returned one; both must
    // be present or both absent.
    ASSERT_EQ(status.has_value(), c.expected.has_value());
    if (status) {
        EXPECT_EQ(status->totalBytes, c.expected->totalBytes);
        EXPECT_EQ(status->availableBytes, c.expected->availableBytes);
    }
}

// MemAvailable wins over MemFree when both are given, and MemFree stands in when it is missing.
// The total has no substitute. In the too-large row the number itself fits 64 bits, but multiplied
// by 1024 it does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Meminfo,
    testing::Values(MeminfoCase{"Kernel",
                                "MemTotal:       16284332 kB\nMemFree:         1203456 kB\n"
                                "MemAvailable:    8142166 kB\nBuffers:          312000 kB\n",
                                MemoryStatus{16284332 * KiB, 8142166 * KiB}},
                    MeminfoCase{"OldKernelWithoutAvailable", "MemTotal: 2048 kB\nMemFree: 512 kB\n",
                                MemoryStatus{2048 * KiB, 512 * KiB}},
                    MeminfoCase{"NoTotal", "MemFree: 512 kB\nMemAvailable: 600 kB\n", std::nullopt},
                    MeminfoCase{"NoFreeFigure", "MemTotal: 2048 kB\n", std::nullopt},
                    MeminfoCase{"OtherUnit", "MemTotal: 2048 MB\nMemFree: 512 kB\n", std::nullopt},
                    MeminfoCase{"NotANumber", "MemTotal: 20x8 kB\nMemFree: 512 kB\n", std::nullopt},
                    MeminfoCase{"TooLargeForBytes", "MemTotal: 18446744073709551615 kB\nMemFree: 1 kB\n",
                                std::nullopt},
                    MeminfoCase{"Empty", "", std::nullopt}),
    RowName());

TEST(MemoryStatus, ThisMachineAnswers) {
    const MemoryStatus status = readMemoryStatus();
    EXPECT_GT(status.totalBytes, 0u);
    EXPECT_LE(status.availableBytes, status.totalBytes);
}

struct FigureCase {
    const char* name;
    std::uint64_t totalBytes;
    QLocale locale;
    const char* expected; // UTF-8
};

PRINT_ROW_BY_NAME(FigureCase)

class MemoryFigure : public testing::TestWithParam<FigureCase> {};

// Bytes are rounded to the nearest kilobyte: 1535 / 1024 is just under 1.5 and gives 1, 1536 is
// exactly 1.5 and gives 2. The separator comes from the locale passed in, and the Polish one
// groups four digits too.
TEST_P(MemoryFigure, GroupsKilobytesByThousands) {
    const FigureCase& c = GetParam();
    EXPECT_EQ(memoryFigure(c.totalBytes, c.locale).toStdString(), c.expected);
}

const QLocale polish(QLocale::Polish, QLocale::Poland);

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFigure,
    testing::Values(FigureCase{"HalfGigPolish", 536870912, polish, "524\u00A0288 KB"},
                    FigureCase{"HalfGigC", 536870912, QLocale::c(), "524,288 KB"},
                    FigureCase{"SevenDigitsPolish", 1234567 * KiB, polish, "1\u00A0234\u00A0567 KB"},
                    FigureCase{"FourDigitsPolish", 1234 * KiB, polish, "1\u00A0234 KB"},
                    FigureCase{"BeyondFourGigGerman", 17179869184, QLocale(QLocale::German, QLocale::Germany),
                               "16.777.216 KB"},
                    FigureCase{"RoundsDown", 1535, QLocale::c(), "1 KB"},
                    FigureCase{"RoundsUp", 1536, QLocale::c(), "2 KB"},
                    FigureCase{"Nothing", 0, QLocale::c(), "0 KB"}),
    RowName());

// The share is rounded, not cut off: 2 of 3 is 66.67 % and shows as 67. The row with 64 and 16 TiB
// needs more than 32 bits, and a total of zero must give 0 % rather than a division by zero.
TEST(FreeFigure, IsTheFreeShareInWholePercent) {
    const struct {
        MemoryStatus status;
        const char* expected;
    } cases[] = {
        {{100, 37}, "37 %"},   {{3, 1}, "33 %"},
        {{3, 2}, "67 %"},      {{64 * KiB * KiB * KiB * KiB, 16 * KiB * KiB * KiB * KiB}, "25 %"},
        {{100, 150}, "100 %"}, // a free figure above the total counts as all free
        {{0, 0}, "0 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(freeFigure(c.status).toStdString(), c.expected)
            << c.status.totalBytes << " total, " << c.status.availableBytes << " free";
}

} // namespace
