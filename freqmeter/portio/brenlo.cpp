// libbrenlo.so: the port functions over the process's table of UARTs, on the real system calls.
// Nothing here ever faults or throws into the caller.

#include "EmergencyStop.h"
#include "SystemPortOps.h"
#include "UartTable.h"
#include "brenlo_port.h"

#include <cstdio>

namespace {

brenlo::portio::UartTable& uarts() {
    static brenlo::portio::UartTable table(brenlo::portio::systemPortOps(), {}, [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
    });
    return table;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int brenlo_prepare(uint32_t base) {
    return uarts().prepare(base) ? 0 : -1;
}

extern "C" __attribute__((visibility("default"))) void DlPortWritePortUchar(uint32_t port, uint8_t value) {
    uarts().write(port, value);
}

extern "C" __attribute__((visibility("default"))) uint8_t DlPortReadPortUchar(uint32_t port) {
    return uarts().read(port);
}

extern "C" __attribute__((visibility("default"))) int brenlo_port_state(uint32_t base) {
    return uarts().state(base);
}

extern "C" __attribute__((visibility("default"))) void brenlo_emergency_stop(void) {
    emergency::runSteps();
}
