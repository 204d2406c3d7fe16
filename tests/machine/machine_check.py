#!/usr/bin/env python3
"""Judges one case of the machine tier from what the emulated PC said on its console (the
<results>/<case>.log that machine_boot.sh kept). Times are the emulated PC's, judged with tolerances
of tens of ms: the emulator is far slower than a PC, and no figure of its timing is a result.

Usage: machine_check.py <case> <results folder>
"""

import os
import re
import statistics
import sys

case, results = sys.argv[1:3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def skipped():
    path = os.path.join(results, "skipped")
    if os.path.exists(path):
        with open(path) as f:
            print(f.read().strip())
        sys.exit(77)


skipped()
try:
    with open(os.path.join(results, f"{case}.log")) as f:
        lines = [line.rstrip("\n") for line in f]
except OSError:
    print(f"machine_{case}: the emulated PC left no record of this case (see {results}/console.txt)")
    sys.exit(1)


def values(key):
    """The rest of every line that starts with key."""
    return [line[len(key) + 1:] for line in lines if line.startswith(key + " ")]


def value(key):
    found = values(key)
    check(len(found) == 1, f"one line '{key} …' expected, found {len(found)}")
    return found[0] if found else ""


def register(key):
    text = value(key)
    try:
        return int(text, 16)
    except ValueError:
        failures.append(f"{key}: '{text}' is no register value")
        return -1


def said(name):
    return values(f"said {name}:")


def one_line_saying(name, words):
    text = said(name)
    check(len(text) == 1 and words in text[0], f"{name} should say in one line why ('{words}'), said {text}")


# RTS and DTR in the modem control register: bits 1 and 0.
def rts_dtr(mcr):
    return (mcr >> 1) & 1, mcr & 1


def marks():
    found = {}
    for text in values("mark"):
        time, name = text.split(" ", 1)
        found[name] = float(time)
    return found


def changes(key):
    """(time, RTS, DTR) for each "<key> <time> <RTS> <DTR> [<realtime s>]" line."""
    out = []
    for text in values(key):
        parts = text.split()
        if len(parts) in (3, 4) and re.fullmatch(r"[\d.]+", parts[0]):
            out.append((float(parts[0]), int(parts[1]), int(parts[2])))
    return out


def wall_clock(key):
    """The realtime clock at each "<key> <time> <RTS> <DTR> <realtime s>" line, by its time."""
    found = {}
    for text in values(key):
        parts = text.split()
        if len(parts) == 4:
            found[float(parts[0])] = float(parts[3])
    return found


def level_at(series, time):
    state = None
    for at, rts, dtr in series:
        if at <= time:
            state = (rts, dtr)
    return state


def rts_edges(series, start, end):
    """Times at which RTS rose and fell within (start, end]."""
    rises, falls = [], []
    previous = level_at(series, start)
    for at, rts, dtr in series:
        if start < at <= end and previous is not None and rts != previous[0]:
            (rises if rts else falls).append(at)
        if at <= end:
            previous = (rts, dtr)
    return rises, falls


def readings_match_the_wave():
    """Each reading of the meter against the RI edges the probe made in that reading's second."""
    rises = [float(t) for t in values("wave rise")]
    readings = [(float(t), int(n)) for t, n in (text.split() for text in values("reading"))]
    if not check(len(rises) > 0 and len(readings) > 3, f"a wave and readings, got {len(rises)} edges and "
                                                       f"{len(readings)} readings"):
        return
    def made(start, end):
        return sum(1 for t in rises if start < t <= end)

    # Where each second ended is seen two ways, and a reading may match either: a reading is stamped
    # when the bus monitor gets it, some 0.1 s at most after the meter's tick unless the emulator holds
    # the bus back; and the ticks come every second on the dot, the first no earlier than the stamp
    # that came soonest, unless the emulator holds the meter's window back.
    lag = 0.1
    first = min(at - k for k, (at, _) in enumerate(readings))
    grid = [first + k for k in range(len(readings))]
    inside = 0
    for k, ((start, _), (end, edges)) in enumerate(zip(readings, readings[1:])):
        # Only the seconds that the wave fills: the first and last hold a part of it.
        if start >= rises[0] and end <= rises[-1]:
            inside += 1
            stamped = (made(start, end - lag), made(start - lag, end))
            ticked = (made(grid[k] + lag / 2, grid[k + 1] - lag / 2),
                      made(grid[k] - lag / 2, grid[k + 1] + lag / 2))
            check(any(least - 1 <= edges <= most + 1 for least, most in (stamped, ticked)),
                  f"the second up to {end:.3f} read {edges} edges; made by the stamps {stamped[0]} to "
                  f"{stamped[1]}, by the ticks {ticked[0]} to {ticked[1]}")
    check(inside >= 2, f"at least two whole seconds of the wave, got {inside}")
    total = sum(edges for at, edges in readings if at > rises[0])
    check(abs(total - len(rises)) <= 1, f"{total} edges read in all, {len(rises)} made")


def console():
    programs = ["machine_vorlen_ttyS0", "machine_pulmark_ttyS0", "machine_lunnick_ttyS0", "brenlo-com1"]
    for program in programs:
        check(program in values("up"), f"{program} never came up")
        check(value(f"opens_console {program}") == "0", f"{program} opened /dev/ttyS0")
        check(value(f"grants {program}") == "0", f"{program} asked for I/O ports")
        one_line_saying(program, "console")
    before, after = register("mcr_before"), register("mcr_after")
    check(before == after, f"the console UART's MCR changed: {before:#04x} before, {after:#04x} after")
    check("console_works" in lines, "the console went quiet")


def open_close():
    first, second = changes("mcr first"), changes("mcr second")
    check((1, 1) in [(r, d) for _, r, d in first],
          f"the first open since boot should raise RTS and DTR: MCR went {first}")
    check(level_at(first, marks().get("closed window first", 0)) == (0, 1),
          "Lunnick (DTR not raised on opening) rests at RTS low, DTR high once up")
    check(all(r == 0 for _, r, _ in second), f"a later open should raise no line: MCR went {second}")
    check(level_at(second, marks().get("closed window second", 0)) == (0, 1),
          "Vorlen rests at RTS low, DTR high once up")
    for key in ["after first", "after second", "after term", "after kill", "after next"]:
        check(rts_dtr(register(key)) == (0, 0), f"{key}: RTS and DTR should be low")
    check(rts_dtr(register("running kill")) == (1, 1), "before SIGKILL: RTS high (High), DTR high")
    stale = value("stale_lock").split(" killed ")
    check(len(stale) == 2 and stale[0] == stale[1], f"a SIGKILL leaves the lock file naming it: {stale}")
    taken = value("next_lock").split(" next ")
    check(len(taken) == 2 and taken[0] == taken[1], f"the next start takes the stale lock over: {taken}")
    check(rts_dtr(register("next_high"))[0] == 1, "the next start drives the port (High raises RTS)")


def generator_lines():
    series, at = changes("cts_dsr"), marks()
    for name in ["vorlen", "pulmark", "lunnick"]:
        check(level_at(series, at[f"{name} on"]) == (0, 1), f"{name}: RTS low, DTR high once up")
    # Vorlen: "0110" once at 100 ms steps: one pulse of two steps, then the rest levels. The step
    # after the last character raises RTS and lowers it at once as the run ends: a blip a step after
    # the pulse, too short to be seen unless the emulator holds the program between the two.
    rises, falls = rts_edges(series, at["vorlen on"], at["vorlen close"])
    if check(len(rises) in (1, 2) and len(falls) == len(rises), f"vorlen: one RTS pulse, rises {rises} falls {falls}"):
        check(abs(falls[0] - rises[0] - 200) <= 60, f"vorlen: pulse of {falls[0] - rises[0]:.0f} ms, not 200")
        if len(rises) == 2:
            check(abs(rises[1] - falls[0] - 100) <= 60 and falls[1] - rises[1] <= 60,
                  f"vorlen: the end step's blip {rises[1] - falls[0]:.0f} ms after the pulse, "
                  f"{falls[1] - rises[1]:.0f} ms long")
    dtr = [d for t, _, d in series if at["vorlen on"] < t <= at["vorlen close"]]
    check(all(dtr), "vorlen: DTR stays high through a run shorter than a second")
    check(level_at(series, at["vorlen close"]) == (0, 1), "vorlen: RTS low, DTR high at the end of the run")
    # Pulmark: 100 ms at 30 %, the indicator blinking with the clock's seconds.
    rises, falls = rts_edges(series, at["pulmark on"], at["pulmark off"])
    periods = [b - a for a, b in zip(rises, rises[1:])]
    highs = [min(f for f in falls if f > r) - r for r in rises if any(f > r for f in falls)]
    if check(len(periods) >= 15 and highs, f"pulmark: a wave, rises {rises}"):
        check(abs(statistics.median(periods) - 100) <= 20, f"pulmark: period {statistics.median(periods)} ms")
        check(abs(statistics.median(highs) - 30) <= 20, f"pulmark: high for {statistics.median(highs)} ms")
    # The indicator: high in odd, low in even seconds of the clock at each tick. Pulmark sets it at
    # the start of the wave's next cycle, so a change may come up to a period after the second began.
    blinks, wall = {}, wall_clock("cts_dsr")
    for name, late in [("pulmark", 0.15), ("lunnick", 0.05)]:
        changed = [(t, d) for (t, _, d), (_, _, before) in zip(series[1:], series) if
                   at[f"{name} on"] < t <= at[f"{name} off"] and d != before]
        blinks[name] = [t for t, _ in changed]
        check(all(b - a >= 800 for a, b in zip(blinks[name], blinks[name][1:])),
              f"{name}: DTR changes at most once a second: {blinks[name]}")
        for t, d in changed:
            second = int(wall.get(t, 0))
            check(d == second % 2 or wall.get(t, 0) - second < late,
                  f"{name}: DTR went {d} in clock second {second} ({wall.get(t, 0):.3f})")
    check(level_at(series, at["pulmark close"]) == (0, 1), "pulmark: after OFF RTS low, DTR high")
    # Lunnick: halves of 500 ms.
    rises, falls = rts_edges(series, at["lunnick on"], at["lunnick off"])
    edges = sorted(rises + falls)
    halves = [b - a for a, b in zip(edges, edges[1:])]
    if check(len(halves) >= 4, f"lunnick: a wave, edges {edges}"):
        check(abs(statistics.median(halves) - 500) <= 40 and all(abs(h - 500) <= 100 for h in halves),
              f"lunnick: halves of 500 ms, got {halves}")
    check(level_at(series, at["lunnick close"]) == (0, 1), "lunnick: after OFF RTS low, DTR high")
    # The indicator follows the parity of the clock's seconds at each tick: ticks that the emulator
    # delays across a second's boundary may repeat a level, so only some blink is asked for.
    check(blinks["pulmark"] or blinks["lunnick"], "DTR never blinked while Pulmark and Lunnick ran")
    # Closing while the observer holds the port: the program's own end leaves both low.
    for name in ["vorlen", "pulmark", "lunnick"]:
        close = at[f"{name} close"]
        after = [(rts, dtr) for t, rts, dtr in series if t > close][:1]
        check(after == [(0, 0)], f"{name}: RTS and DTR low after it ended, went {after}")


def exclusive():
    first = value("first")
    second = said("second")
    check(len(second) == 1 and "busy" in second[0] and first in second[0],
          f"the second copy says in one line that process {first} keeps the port: {second}")
    check(value("second_running") == "yes", "the second copy runs on")
    check(value("user_open") == "EBUSY", "a user's open of the held port gets EBUSY")


def peer():
    holder = value("peer")
    check(holder != "", "picocom held ttyS1")
    named = f"is busy: process {holder} (picocom) has it locked"
    text = said("refused")
    check(len(text) == 1 and named in text[0], f"the generator says in one line that picocom holds it: {text}")
    text = said("meter")
    check(any(named in line for line in text), f"the meter says that picocom holds it: {text}")
    before = register("mcr_before")
    check(rts_dtr(before) == (1, 1), f"picocom's port has RTS and DTR up (MCR {before:#04x})")
    for key in ["mcr_after_generator", "mcr_after_meter"]:
        check(register(key) == before, f"{key}: picocom's port left as it was ({before:#04x})")
    check(value("root_peer_status") != "0", "picocom as root gets no port a generator holds")
    check(any("cannot lock" in line for line in said("root_peer")), f"picocom says why: {said('root_peer')}")
    owner = register("mcr_owner")
    check(rts_dtr(owner)[0] == 1 and register("mcr_owner_after") == owner,
          f"the generator's port left as it was: {owner:#04x}, then {register('mcr_owner_after'):#04x}")


def meter_tty():
    check(value("holds_tty") == "1", "the meter's tty way holds /dev/ttyS1")
    mcr = register("mcr_up")
    check(mcr & 0x13 == 0x01, f"while up: DTR on, RTS and loopback off (MCR {mcr:#04x})")
    check(rts_dtr(register("mcr_end")) == (0, 0), "after the end: DTR and RTS off")
    readings_match_the_wave()


def meter_direct():
    check(value("holds_tty") == "0" and value("holds_tty_end") == "0", "the direct way never holds /dev/ttyS1")
    check(register("mcr_up") == 0x01, "the meter wrote 1 into the MCR")
    threads = values("thread")
    check(threads and all(t.split() == ["CapEff:0000000000000000", "NoNewPrivs:1"] for t in threads),
          f"every thread without capabilities and with no_new_privs: {threads}")
    check(register("lcr_end") == 0 and register("mcr_end") == 0, "LCR and MCR read 0 after the end")
    readings_match_the_wave()
    one_line_saying("outsider", "no access")
    check(value("outsider_grants") == "0", "a user without access to /dev/ttyS1 got I/O ports")
    one_line_saying("com1", "console")
    check(value("com1_grants") == "0", "the copy for COM1 got I/O ports")
    check(value("com1_opens") == "0", "the copy for COM1 opened /dev/ttyS0")


def fakes():
    steps = values("step")
    check(value("status") == "0", "the fake and the driver differ")
    check(len(steps) >= 16, f"every step compared: {steps}")
    for step in steps:
        check(step.endswith(" same"), step)


{"console": console, "lines": generator_lines, "open_close": open_close, "exclusive": exclusive,
 "peer": peer, "meter_tty": meter_tty, "meter_direct": meter_direct, "fakes": fakes}[case]()
print("\n".join(lines))
if failures:
    print(f"\nmachine_{case} failed:\n  " + "\n  ".join(failures))
    sys.exit(1)
print(f"\nmachine_{case}: passed")
