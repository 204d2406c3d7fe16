#pragma once

#include <QString>
#include <QStringView>

namespace pulmark {

// The numbers the square-wave generator derives from its entries, all in exact integer arithmetic so
// that no binary rounding can shift a digit or a millisecond.

// The frequency of a period of periodMs (2 to 500) milliseconds in hertz: 1000 / periodMs rounded
// to four decimals, a tie going to the even last digit, trailing zeros dropped, `separator` between
// the whole and the decimal part and no separator when no decimals remain ("333,3333", "2,5", "500").
QString frequencyText(int periodMs, QStringView separator);

// The period the converter shows for a frequency of hz (1 or more) hertz: 1000 / hz to the nearest
// whole millisecond, a tie going to the even number.
int periodForFrequency(int hz);

// One half of a cycle: sharePercent (0 to 100) percent of periodMs, rounded up to a whole millisecond.
int halfTimeMs(int sharePercent, int periodMs);

} // namespace pulmark
