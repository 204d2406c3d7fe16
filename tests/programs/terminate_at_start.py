#!/usr/bin/env python3
"""A generator built for this test, bound to a link that the test points at a pseudo-terminal and to
a lock folder of its own, is asked to end with SIGTERM at many moments from its start on: at once,
while Qt comes up, while its window is made, once it is up. Each time it must end within 10 s,
cleanly (or killed by the signal, which is only possible before it catches any, or by its own
deadline a second after the signal, where coming up takes that long), and leave no lock file
behind. One run first waits until the lock file names the program, and expects a clean end.

Usage: terminate_at_start.py <program> <its device link> <its lock folder>
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from test_build import clean_environment, pty_port

program, link, lock_folder = sys.argv[1:4]
name = os.path.basename(program)


def fail(why):
    print(f"{name}: {why}", file=sys.stderr)
    sys.exit(1)


scratch = tempfile.mkdtemp()
environment = clean_environment(scratch)
os.chmod(scratch, 0o700)


def run(port, delay):
    """Starts the program, sends SIGTERM after delay seconds (or half a second after its lock file
    names it, for None), and returns its exit status and standard error."""
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen([program], env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        try:
            if delay is None:
                # Up: its window has taken the port, and its lock file names it.
                deadline = time.monotonic() + 30
                while port.lock_content() != f"{process.pid:10d}\n":
                    if process.poll() is not None:
                        fail(f"ended before its lock file named it; its lock file reads {port.lock_content()!r}")
                    if time.monotonic() > deadline:
                        fail(f"no lock file naming it after 30 s; its lock file reads {port.lock_content()!r}")
                    time.sleep(0.05)
                time.sleep(0.5)
            else:
                time.sleep(delay)
            process.send_signal(signal.SIGTERM)
            try:
                status = process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                fail(f"still running 10 s after SIGTERM (sent after {delay} s)")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        errors.seek(0)
        return status, errors.read().decode(errors="replace")


try:
    with pty_port(link, lock_folder) as port:
        status, said = run(port, None)
        if status != 0:
            fail(f"exit status {status} on SIGTERM once up; its standard error:\n{said}")
        if port.leftovers():
            fail(f"left {port.leftovers()} in its lock folder")

        for delay in (0, 0.002, 0.005, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.8, 1.2):
            status, said = run(port, delay)
            # 128 + SIGTERM: the program's own deadline ended it, a second on, with its port let go.
            if status not in (0, -signal.SIGTERM, 128 + signal.SIGTERM):
                fail(f"exit status {status} on SIGTERM after {delay} s; its standard error:\n{said}")
            if port.leftovers():
                fail(f"left {port.leftovers()} in its lock folder on SIGTERM after {delay} s")
        print(f"{name}: no lock file left after SIGTERM at any of 15 moments from start-up on")
finally:
    shutil.rmtree(scratch, ignore_errors=True)
