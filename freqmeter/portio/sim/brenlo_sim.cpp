#include "brenlo_sim.h"

#include "UartRegisters.h"
#include "brenlo_port.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

#define BRENLO_SIM_API extern "C" __attribute__((visibility("default")))

namespace {

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Simulator {
    bool wave = false;
    bool level = false;
    double periodNs = 0;
    double highNs = 0;
    std::uint64_t stepNs = 0;
    std::int64_t originNs = 0; // clock mode: when the wave started
    std::int64_t lastReadNs = 0;
    std::int64_t longestGapNs = 0;
    std::uint64_t steppedNs = 0;
    std::uint8_t otherBits = 0;
    bool trace = false;
    std::uint64_t reads = 0;
    std::uint32_t lastReadPort = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;

    void setWave(double hz, double dutyPercent) {
        wave = hz > 0;
        periodNs = wave ? 1e9 / hz : 0;
        highNs = periodNs * dutyPercent / 100;
        originNs = monotonicNs();
        steppedNs = 0;
        lastReadNs = 0;
        longestGapNs = 0;
    }

    bool input() {
        if (!wave)
            return level;
        double at;
        if (stepNs > 0) {
            at = static_cast<double>(steppedNs);
            steppedNs += stepNs;
        } else {
            const std::int64_t now = monotonicNs();
            if (lastReadNs != 0 && now - lastReadNs > longestGapNs)
                longestGapNs = now - lastReadNs;
            lastReadNs = now;
            at = static_cast<double>(now - originNs);
        }
        return std::fmod(at, periodNs) < highNs;
    }
};

Simulator fromEnvironment() {
    Simulator sim;
    if (const char* hz = std::getenv("BRENLO_SIM_HZ")) {
        const char* duty = std::getenv("BRENLO_SIM_DUTY");
        sim.setWave(std::atof(hz), duty ? std::atof(duty) : 50.0);
    }
    const char* trace = std::getenv("BRENLO_SIM_TRACE");
    sim.trace = trace && *trace && *trace != '0';
    return sim;
}

// The meter samples on a thread of its own while the GUI thread writes and tests read the figures:
// every call holds this lock.
std::mutex simMutex;

Simulator& sim() {
    static Simulator instance = fromEnvironment();
    return instance;
}

// The UART the meter last named, for the emergency stop, which may take no lock.
std::atomic<std::uint32_t> lastBase{0};
std::atomic<bool> traceOn{false};
std::atomic<bool> stopped{false};
// The last values written to the line and modem control registers, -1 before any.
std::atomic<int> lineControl{-1};
std::atomic<int> modemControl{-1};

// "brenlo-sim: write 0x3FB <- 0x00" with write(2) alone, as a signal handler may.
void traceWriteNow(std::uint32_t port, std::uint8_t value) {
    char line[64] = "brenlo-sim: write 0x";
    std::size_t at = 20;
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[port % 16];
        port /= 16;
    } while (port != 0 && count < sizeof digits);
    while (count > 0)
        line[at++] = digits[--count];
    for (const char c : {' ', '<', '-', ' ', '0', 'x'})
        line[at++] = c;
    line[at++] = "0123456789ABCDEF"[value / 16];
    line[at++] = "0123456789ABCDEF"[value % 16];
    line[at++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, at);
}

} // namespace

// Nothing to grant and no privilege to give up: the simulator only says it was asked.
BRENLO_SIM_API int brenlo_prepare(uint32_t base) {
    const std::lock_guard lock(simMutex);
    lastBase = base;
    traceOn = sim().trace;
    if (sim().trace)
        std::fprintf(stderr, "brenlo-sim: prepare 0x%X\n", static_cast<unsigned>(base));
    return 0;
}

BRENLO_SIM_API void DlPortWritePortUchar(uint32_t port, uint8_t value) {
    const std::lock_guard lock(simMutex);
    lastBase = port & ~(brenlo::kRegisterCount - 1);
    traceOn = sim().trace;
    if (port % brenlo::kRegisterCount == brenlo::kLineControl)
        lineControl = value;
    if (port % brenlo::kRegisterCount == brenlo::kModemControl)
        modemControl = value;
    sim().writes.emplace_back(port, value);
    if (sim().trace)
        std::fprintf(stderr, "brenlo-sim: write 0x%X <- 0x%02X\n", static_cast<unsigned>(port), value);
}

BRENLO_SIM_API uint8_t DlPortReadPortUchar(uint32_t port) {
    const std::lock_guard lock(simMutex);
    Simulator& s = sim();
    ++s.reads;
    s.lastReadPort = port;
    if (port % brenlo::kRegisterCount != brenlo::kModemStatus)
        return 0;
    return static_cast<uint8_t>((s.otherBits & ~brenlo::kRingIndicator) |
                                (s.input() ? brenlo::kRingIndicator : 0));
}

// Every UART is there and free.
BRENLO_SIM_API int brenlo_port_state(uint32_t) {
    return 0;
}

// The shut-down writes of the UART last named, unless the meter's own came last, told on standard
// error when tracing; no lock, as in a signal handler, so they are not among the recorded writes.
BRENLO_SIM_API void brenlo_emergency_stop(void) {
    const std::uint32_t base = lastBase;
    if (base == 0 || !traceOn || (lineControl == 0 && modemControl == 0) || stopped.exchange(true))
        return;
    traceWriteNow(base + brenlo::kLineControl, 0);
    traceWriteNow(base + brenlo::kModemControl, 0);
}

BRENLO_SIM_API void brenlo_sim_reset(void) {
    const std::lock_guard lock(simMutex);
    const bool trace = sim().trace;
    sim() = Simulator{};
    sim().trace = trace;
}

BRENLO_SIM_API void brenlo_sim_set_level(int high) {
    const std::lock_guard lock(simMutex);
    sim().wave = false;
    sim().level = high != 0;
}

BRENLO_SIM_API void brenlo_sim_set_wave(double hz, double duty_percent) {
    const std::lock_guard lock(simMutex);
    sim().setWave(hz, duty_percent);
}

BRENLO_SIM_API void brenlo_sim_set_step(uint64_t step_ns) {
    const std::lock_guard lock(simMutex);
    sim().stepNs = step_ns;
    sim().steppedNs = 0;
    sim().originNs = monotonicNs();
}

BRENLO_SIM_API void brenlo_sim_set_other_status_bits(uint8_t bits) {
    const std::lock_guard lock(simMutex);
    sim().otherBits = bits;
}

BRENLO_SIM_API uint64_t brenlo_sim_reads(void) {
    const std::lock_guard lock(simMutex);
    return sim().reads;
}

BRENLO_SIM_API uint64_t brenlo_sim_longest_gap_ns(void) {
    const std::lock_guard lock(simMutex);
    return static_cast<uint64_t>(sim().longestGapNs);
}

BRENLO_SIM_API uint32_t brenlo_sim_last_read_port(void) {
    const std::lock_guard lock(simMutex);
    return sim().lastReadPort;
}

BRENLO_SIM_API size_t brenlo_sim_write_count(void) {
    const std::lock_guard lock(simMutex);
    return sim().writes.size();
}

BRENLO_SIM_API int brenlo_sim_write_at(size_t i, uint32_t* port, uint8_t* value) {
    const std::lock_guard lock(simMutex);
    if (i >= sim().writes.size())
        return 0;
    *port = sim().writes[i].first;
    *value = sim().writes[i].second;
    return 1;
}

BRENLO_SIM_API void brenlo_sim_clear_writes(void) {
    const std::lock_guard lock(simMutex);
    sim().writes.clear();
}
