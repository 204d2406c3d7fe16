#!/usr/bin/env python3
"""A termination signal ends a program within about a second even while its GUI thread does not
answer, and leaves its port let go of.

Generators: terminate_while_busy.py generator <program> <its device link> <its lock folder> <trace library>
  The test build of a generator, bound to a link that points at a pseudo-terminal and to a lock folder
  of its own, with the modem-line ioctls it makes told by the preloaded trace library. Once up, a
  SIGTERM ends it the orderly way (status 0); with its GUI thread frozen (INSTRUMENT_TEST_FREEZE), it
  ends within about a second by the emergency way (status 128 + 15). Either way DTR and RTS were
  last asked low and no lock file is left.

Meter: terminate_while_busy.py meter <program> <simulator folder>
  The test build of a meter on the port simulator, which tells its register writes. Frozen, a
  SIGTERM ends it within about a second; a SIGABRT or a SIGQUIT kills it; exit(1) from its GUI
  thread (INSTRUMENT_TEST_EXIT_ON_INPUT, at a byte on standard input) ends it as Qt does when the
  display goes away. Each way its last writes are LCR = 0 then MCR = 0.
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from test_build import clean_environment, pty_port

TIOCM_DTR = 0x002
TIOCM_RTS = 0x004
GRACE = 1.0  # the program's own deadline, in seconds
SLACK = 1.0  # what a loaded machine may add to it

mode, program = sys.argv[1:3]
name = os.path.basename(program)


def fail(why):
    print(f"{name}: {why}", file=sys.stderr)
    sys.exit(1)


scratch = tempfile.mkdtemp()
os.chmod(scratch, 0o700)
base_environment = clean_environment(scratch)


class Run:
    """The program, started with extra environment, its standard error collected line by line."""

    def __init__(self, extra, pass_fds=()):
        environment = dict(base_environment, **extra)
        self.lines = []
        self.process = subprocess.Popen([program], env=environment, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        pass_fds=pass_fds,
                                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stderr:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def wait_for(self, what, test, timeout=30):
        deadline = time.monotonic() + timeout
        while not test():
            if self.process.poll() is not None:
                fail(f"ended before {what}; its standard error:\n" + "\n".join(self.lines))
            if time.monotonic() > deadline:
                fail(f"not {what} after {timeout} s; its standard error:\n" + "\n".join(self.lines))
            time.sleep(0.02)

    def end_with(self, sig):
        """Sends sig (None: a byte on standard input); returns the exit status and the seconds until the
        end."""
        sent = time.monotonic()
        if sig is None:
            self.process.stdin.write(b"x")
            self.process.stdin.flush()
        else:
            self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail(f"still running 10 s after signal {sig}")
        took = time.monotonic() - sent
        self.reader.join(5)
        return status, took


def check_generator(link, lock_folder, trace_library):
    with pty_port(link, lock_folder) as port:
        for frozen in (False, True):
            trace_read, trace_write = os.pipe()
            extra = {"LD_PRELOAD": trace_library, "MODEM_TRACE_FD": str(trace_write)}
            if "ASAN_OPTIONS" in base_environment:
                extra["ASAN_OPTIONS"] = base_environment["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
            if frozen:
                extra["INSTRUMENT_TEST_FREEZE"] = "1"
            run = Run(extra, pass_fds=(trace_write,))
            os.close(trace_write)
            run.wait_for("up with its lock file", lambda: port.lock_content() == f"{run.process.pid:10d}\n")
            if frozen:
                run.wait_for("frozen", lambda: "frozen" in run.lines)
            status, took = run.end_with(signal.SIGTERM)
            with os.fdopen(trace_read) as trace:
                calls = trace.read().split("\n")[:-1]
            how = "frozen" if frozen else "answering"
            expected = 128 + signal.SIGTERM if frozen else 0
            if status != expected:
                fail(f"{how}: exit status {status} on SIGTERM, not {expected}; its standard error:\n"
                     + "\n".join(run.lines))
            if took > GRACE + SLACK:
                fail(f"{how}: ended {took:.2f} s after SIGTERM")
            if frozen and took < GRACE * 0.9:
                fail(f"{how}: ended {took:.2f} s after SIGTERM, before its deadline: frozen it was not")
            levels = 0
            for call in calls:
                op, bits = call.split()
                bits = int(bits)
                levels = bits if op == "SET" else levels | bits if op == "BIS" else levels & ~bits
            if not calls or levels & (TIOCM_DTR | TIOCM_RTS):
                fail(f"{how}: lines last asked {levels:#x}, not low: {calls}")
            if frozen and calls[-2:] != [f"BIC {TIOCM_DTR}", f"BIC {TIOCM_RTS}"]:
                fail(f"{how}: the way out did not drop DTR, then RTS: {calls}")
            if port.leftovers():
                fail(f"{how}: left {port.leftovers()} in its lock folder")
            print(f"{name} {how}: ended {took:.2f} s after SIGTERM, status {status}, lines low, no lock file")


def check_meter(simulator):
    extra = {"LD_LIBRARY_PATH": simulator, "BRENLO_SIM_TRACE": "1"}
    # None: exit(1).
    for sig, frozen in ((signal.SIGTERM, True), (signal.SIGABRT, False), (signal.SIGQUIT, False), (None, False)):
        hook = "INSTRUMENT_TEST_FREEZE" if frozen else "INSTRUMENT_TEST_EXIT_ON_INPUT" if sig is None else None
        run = Run(dict(extra, **{hook: "1"}) if hook else extra)
        run.wait_for("up", lambda: any(line.endswith("<- 0x01") for line in run.lines))
        if frozen:
            run.wait_for("frozen", lambda: "frozen" in run.lines)
        status, took = run.end_with(sig)
        expected = 128 + sig if frozen else 1 if sig is None else -sig
        if status != expected:
            fail(f"exit status {status} on signal {sig}, not {expected}; its standard error:\n"
                 + "\n".join(run.lines))
        if frozen and not GRACE * 0.9 <= took <= GRACE + SLACK:
            fail(f"frozen: ended {took:.2f} s after SIGTERM")
        writes = [line.split("write ")[1] for line in run.lines if "brenlo-sim: write " in line]
        start = writes[0].split(" <- ")[0]
        base = int(start, 16) - 4
        if writes[-2:] != [f"{base + 3:#X} <- 0x00".replace("0X", "0x"), f"{base + 4:#X} <- 0x00".replace("0X", "0x")]:
            fail(f"signal {sig}: the last writes were not LCR = 0, then MCR = 0: {writes}")
        print(f"{name}: signal {sig} ended it after {took:.2f} s, status {status}; last writes {writes[-2:]}")


try:
    if mode == "generator":
        check_generator(*sys.argv[3:6])
    else:
        check_meter(sys.argv[3])
finally:
    shutil.rmtree(scratch, ignore_errors=True)
