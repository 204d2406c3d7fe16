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

#ifdef __cplusplus
}
#endif

#endif
