#!/usr/bin/env python3
"""However a generator ends in the middle of a run, it leaves its port as its close would: DTR, then
RTS asked low, and no lock file.

end_mid_run.py <program> <its device link> <its lock folder> <trace library> <its bus name> <generator interface>
  The test build of a generator, bound to a link that points at a pseudo-terminal and to a lock folder
  of its own, with the modem-line ioctls it makes told by the preloaded trace library, on a session
  bus of its own. Once a run started over the bus (ON) has gone on for a while, the program is ended
  by each way that is no close: SIGQUIT (a fatal signal: the emergency steps, then the signal's own
  end) and exit(1) from its GUI thread (what Qt does when the display goes away; the test build's
  INSTRUMENT_TEST_EXIT_ON_INPUT calls it at a byte on standard input).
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
RUN_SECONDS = 0.5  # how long the run goes on before the end

program, link, lock_folder, trace_library, service, interface = sys.argv[1:7]
name = os.path.basename(program)


def fail(why):
    print(f"{name}: {why}", file=sys.stderr)
    sys.exit(1)


def collect(stream, into):
    for line in stream:
        into.append(line.decode(errors="replace").rstrip("\n"))


def wait_for(what, test, process, errors, timeout=30):
    deadline = time.monotonic() + timeout
    while not test():
        if process.poll() is not None:
            fail(f"ended before {what}; its standard error:\n" + "\n".join(errors))
        if time.monotonic() > deadline:
            fail(f"not {what} after {timeout} s; its standard error:\n" + "\n".join(errors))
        time.sleep(0.02)


def end_by_signal(process):
    process.send_signal(signal.SIGQUIT)
    return -signal.SIGQUIT


def end_by_exit(process):
    process.stdin.write(b"x")
    process.stdin.flush()
    return 1


WAYS = (("SIGQUIT", end_by_signal), ("exit(1)", end_by_exit))

scratch = tempfile.mkdtemp()
os.chmod(scratch, 0o700)
environment = clean_environment(scratch)
daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
try:
    environment["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().decode().strip()

    def bus(*arguments):
        return subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={service}", "/Instrument",
                               *arguments], env=environment, capture_output=True, text=True).stdout

    with pty_port(link, lock_folder) as port:
        for how, end in WAYS:
            trace_read, trace_write = os.pipe()
            extra = {"LD_PRELOAD": trace_library, "MODEM_TRACE_FD": str(trace_write),
                     "INSTRUMENT_TEST_EXIT_ON_INPUT": "1"}
            if "ASAN_OPTIONS" in environment:
                extra["ASAN_OPTIONS"] = environment["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
            process = subprocess.Popen([program], env=dict(environment, **extra), stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, pass_fds=(trace_write,),
                                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
            os.close(trace_write)
            errors, calls = [], []
            readers = [threading.Thread(target=collect, args=(process.stderr, errors), daemon=True),
                       threading.Thread(target=collect, args=(os.fdopen(trace_read, "rb"), calls), daemon=True)]
            for reader in readers:
                reader.start()
            try:
                wait_for("up with its lock file", lambda: port.lock_content() == f"{process.pid:10d}\n",
                         process, errors)
                wait_for(f"on the bus as {service}", lambda: "method return" in bus(
                    "org.freedesktop.DBus.Properties.Get", f"string:{interface}", "string:Running"),
                         process, errors)
                bus(f"{interface}.On")
                wait_for("running", lambda: "true" in bus(
                    "org.freedesktop.DBus.Properties.Get", f"string:{interface}", "string:Running"),
                         process, errors)
                time.sleep(RUN_SECONDS)
                expected = end(process)
                status = process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                fail(f"{how}: still running 10 s after it")
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            for reader in readers:
                reader.join(5)
            if status != expected:
                fail(f"{how}: exit status {status}, not {expected}; its standard error:\n" + "\n".join(errors))
            levels = 0
            for call in calls:
                op, bits = call.split()
                bits = int(bits)
                levels = bits if op == "SET" else levels | bits if op == "BIS" else levels & ~bits
            if calls[-2:] != [f"BIC {TIOCM_DTR}", f"BIC {TIOCM_RTS}"] or levels & (TIOCM_DTR | TIOCM_RTS):
                fail(f"{how}: its last line calls were not DTR, then RTS low: {calls[-8:]}")
            if port.leftovers():
                fail(f"{how}: left {port.leftovers()} in its lock folder")
            print(f"{name} {how} after {len(calls)} line calls: status {status}, DTR then RTS low, no lock file")
finally:
    daemon.terminate()
    daemon.wait()
    shutil.rmtree(scratch, ignore_errors=True)
