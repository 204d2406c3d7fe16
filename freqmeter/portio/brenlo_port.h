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

#ifdef __cplusplus
}
#endif

#endif
