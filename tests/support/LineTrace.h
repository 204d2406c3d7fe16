#pragma once

#include "sim/RecordingLines.h"

#include <string>
#include <utility>
#include <vector>

// The levels driven on one line as (milliseconds, level 0 or 1) pairs, one per recorded operation.
using LevelChanges = std::vector<std::pair<double, int>>;

// The recorded operations on `line` (Signal or Indicator), timed from `from`.
LevelChanges levelChanges(const RecordingLines& lines, RecordingLines::Op line, Nanos from = Nanos(0));

// Every recorded operation as "ms:op" in whole milliseconds, e.g. "0:open 0:S0 1000:I1".
std::string timedTrace(const RecordingLines& lines);
