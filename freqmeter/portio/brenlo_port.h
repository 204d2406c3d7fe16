#ifndef BRENLO_PORT_H
#define BRENLO_PORT_H

/* Byte access to I/O ports, as the frequency meter uses it. libbrenlo.so provides these two
   functions; any library of that name found first by the loader may stand in for it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes value to the I/O port at once. */
void DlPortWritePortUchar(uint32_t port, uint8_t value);
/* The byte read from the I/O port at the moment of the call. */
uint8_t DlPortReadPortUchar(uint32_t port);

/* Chooses the way to the UART whose first register is base now, and then gives up every
   capability of the process, whatever the way. Called first thing in main(), while the process
   has one thread, so that a grant of the UART's ports reaches every thread started later and no
   other code ever runs with privilege. 0 on success; -1 when the capabilities could not be given
   up, in which case nothing stays granted. A library standing in for this one may lack it. */
int brenlo_prepare(uint32_t base);

/* What became of the way to the UART at base: 0 open, 1 absent (no UART the kernel knows there),
   2 denied (the user may not use its tty), 3 busy (another program holds it), 4 console (it is, or
   could be, the system console), 5 gone (it vanished while in use). A library standing in for this
   one may lack it. */
int brenlo_port_state(uint32_t base);

/* However the program ends: on every UART the library reaches, writes LCR = 0 then MCR = 0 (on the
   way through the serial driver, drops DTR then RTS), then removes its lock files; once, unless the
   orderly shut-down has let go of them first. Lock-free and async-signal-safe: for a signal
   handler, and for exit(). A library standing in for this one may lack it. */
void brenlo_emergency_stop(void);

#ifdef __cplusplus
}
#endif

#endif
