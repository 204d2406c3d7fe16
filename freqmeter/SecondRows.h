#pragma once

#include <QString>
#include <cstdint>

namespace brenlo {

// What one second tick puts on the display for a count of n rising edges.
struct SecondRows {
    QString frequency;  // n in decimal; the four-cell row shows its last four digits
    QString periodText; // 1000 / n ms rounded to four decimals, trailing zeros dropped ("333,3333"); "0" for
                        // n = 0
    QString periodHead; // the first four characters of periodText ("333,")
    QString period;     // periodHead rounded to an integer, ties to even: what the period row shows
};

// The meter reads the period from the head of its own text, so the row is cut, not rounded, for
// three-digit periods, shows 10 for counts 101 to 105 and 0 from 1961 on; those rows are what
// the instrument has always shown and are kept.
SecondRows secondRows(std::uint64_t count);

} // namespace brenlo
