#ifndef BRENLO_SIM_H
#define BRENLO_SIM_H

/* libbrenlo_sim.so: the two port functions of brenlo_port.h over a simulated UART, for tests and
   benchmarks, with this control API. Bit 6 of every modem status read (a port whose number is 6
   modulo 8) follows the configured input; reads of other ports give 0; writes are recorded.

   The meter uses it in place of libbrenlo.so either by linking it (tests, benchmarks) or, for a
   run by hand, from the build's freqmeter/sim/ folder, where a copy is named libbrenlo.so:
       LD_LIBRARY_PATH=<build>/freqmeter/sim BRENLO_SIM_HZ=1000 ./brenlo-com1
   Environment at load: BRENLO_SIM_HZ and BRENLO_SIM_DUTY (percent, default 50) set a square wave,
   BRENLO_SIM_TRACE=1 prints every write to standard error. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Constant input, low; clock-driven timing; no reads or writes recorded. */
void brenlo_sim_reset(void);
/* A constant input. */
void brenlo_sim_set_level(int high);
/* A square wave of hz hertz, high for duty_percent of each period, rising at time zero. Time zero
   is now (clock mode) or the next read (stepped mode). */
void brenlo_sim_set_wave(double hz, double duty_percent);
/* Stepped mode for step_ns > 0: each read sees the wave at its own simulated moment and moves it
   on by step_ns, so the n-th read since the wave was set sees time n * step_ns. 0 returns to the
   monotonic clock. */
void brenlo_sim_set_step(uint64_t step_ns);
/* Bits shown in the modem status besides bit 6 (bit 6 of the mask is ignored). */
void brenlo_sim_set_other_status_bits(uint8_t bits);

uint64_t brenlo_sim_reads(void);
/* Clock mode with a wave: the longest time between two reads since the wave was set, in ns. A
   pause longer than a phase of the wave loses edges; benchmarks report it. */
uint64_t brenlo_sim_longest_gap_ns(void);
uint32_t brenlo_sim_last_read_port(void);
size_t brenlo_sim_write_count(void);
/* The i-th recorded write; 0 when there is none. */
int brenlo_sim_write_at(size_t i, uint32_t* port, uint8_t* value);
void brenlo_sim_clear_writes(void);

#ifdef __cplusplus
}
#endif

#endif
