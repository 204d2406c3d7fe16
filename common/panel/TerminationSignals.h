#pragma once

class QWidget;

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) end the program the
// orderly way: before the main window exists, it is never made; once it exists, it gets a close
// request, so the shutdown steps run and no line is left high. Either way every port and lock file
// is let go on the way out. Whatever the GUI thread is doing, the program ends within
// kGraceSeconds of the first such signal: if it is still running then, the emergency steps
// (EmergencyStop.h: the lines dropped, the lock files removed) run from a signal handler and the
// program ends at once with status 128 + the signal's number.

inline constexpr unsigned kGraceSeconds = 1;

// First thing in main(), before any port is taken: from then on these signals are only noted. The
// handler does nothing but note the signal, arm the deadline (alarm(), whose SIGALRM is caught here
// too) and write a byte to a non-blocking socket, and keeps errno.
void catchTerminationSignals();

// True once one of them has come.
bool terminationRequested();

// Turns every noted signal, those that came before included, into a close request of the main
// window. Needs the QApplication.
void closeOnTerminationSignals(QWidget* mainWindow);
