#pragma once

#include "MeterEngine.h"
#include "PortIo.h"
#include "SamplingThread.h"
#include "Seams.h"
#include "ShownField.h"

#include <cstdint>

namespace brenlo {

// The frequency meter itself, as main builds it: the engine and what each cell of its two rows shows.
// The main window and the bus adaptor are two views of it, built beside each other; the engine knows
// neither. The sampling thread outlives it.
struct MeterModel {
    MeterModel(PortIo& portIo, std::uint32_t base, const Clock& clock, TimerFactory& timers,
               SamplingThread& samplingThread)
        : engine(portIo, base, clock, timers, samplingThread, frequencyRow, periodRow) {}

    // The four digit cells of the Hz and ms rows; blank until written.
    ShownField frequencyRow{4};
    ShownField periodRow{4};
    MeterEngine engine;
};

} // namespace brenlo
