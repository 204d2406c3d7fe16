#pragma once

#include "UartAccess.h"

namespace brenlo::portio {

// The real calls: ioperm/inb/outb, giving up the capabilities, access, open/close/flock/ioctl and termios.
// Only libbrenlo.so itself uses these; tests never do.
const PortOps& systemPortOps();

} // namespace brenlo::portio
