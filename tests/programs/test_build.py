"""What the termination tests share about a test build: the clean environment it runs in, and its
port, a link owned by the test that points at a fresh pseudo-terminal, beside an empty lock folder of
the build's own."""

import contextlib
import os
import shutil


def clean_environment(home):
    """Offscreen, with `home` as home and runtime folder, and the sanitizers' options passed on."""
    environment = {"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen", "HOME": home, "XDG_RUNTIME_DIR": home}
    for sanitizer in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if sanitizer in os.environ:
            environment[sanitizer] = os.environ[sanitizer]
    return environment


class PtyPort:
    def __init__(self, lock_folder, lock_file):
        self.lock_folder = lock_folder
        self.lock_file = lock_file

    def lock_content(self):
        """What the lock file of the port reads, None where there is none."""
        try:
            with open(self.lock_file) as lock:
                return lock.read()
        except OSError:
            return None

    def leftovers(self):
        return sorted(os.listdir(self.lock_folder))


@contextlib.contextmanager
def pty_port(link, lock_folder):
    """Points link at a new pseudo-terminal and empties lock_folder for as long as the context lasts;
    gives the port, whose lock file is the one a program that takes it writes."""
    if os.path.exists(link) and not os.path.islink(link):
        raise SystemExit(f"{link} exists and is no link of this test's")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    shutil.rmtree(lock_folder, ignore_errors=True)
    os.makedirs(lock_folder)
    master, terminal = os.openpty()
    try:
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(terminal), link)
        yield PtyPort(lock_folder, os.path.join(lock_folder, "LCK.." + os.path.basename(os.ttyname(terminal))))
    finally:
        if os.path.lexists(link):
            os.unlink(link)
        os.close(terminal)
        os.close(master)
        shutil.rmtree(lock_folder, ignore_errors=True)
