/*
 * Turns periods, frequencies and shares into one another by integer division.
 */
#include "WaveNumbers.h"

#include "DecimalText.h"

namespace pulmark {

QString frequencyText(int periodMs, QStringView separator) {
    return thousandOverText(static_cast<std::uint64_t>(periodMs), separator);
}

int periodForFrequency(int hz) {
    return static_cast<int>(roundHalfEven(1000, static_cast<std::uint64_t>(hz)));
}

int halfTimeMs(int sharePercent, int periodMs) {
    // Adding 99 rounds up: 1 % of 2 ms gives 101 / 100 = 1.
    return (sharePercent * periodMs + 99) / 100;
}

} // namespace pulmark
