"""A test build's port: a link, owned by the test, that points at a fresh pseudo-terminal, beside an
empty lock folder of the build's own."""

import os
import shutil


def pty_port(link, lock_folder):
    """Points link at a new pseudo-terminal and empties lock_folder. Returns the terminal's two ends
    (master, terminal) and the path of the lock file a program that takes the port writes."""
    if os.path.exists(link) and not os.path.islink(link):
        raise SystemExit(f"{link} exists and is no link of this test's")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    shutil.rmtree(lock_folder, ignore_errors=True)
    os.makedirs(lock_folder)
    master, terminal = os.openpty()
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(terminal), link)
    return master, terminal, os.path.join(lock_folder, "LCK.." + os.path.basename(os.ttyname(terminal)))
