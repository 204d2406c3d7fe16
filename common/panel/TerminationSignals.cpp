#include "TerminationSignals.h"

#include "EmergencyStop.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;

// The way out when the orderly one has not ended the program in time: the lines dropped and the
// lock files removed by the emergency steps, then the end, with the status of a shell whose child
// a signal ended.
void onDeadline(int) {
    emergency::runSteps();
    ::_exit(128 + requested);
}

void onSignal(int signal) {
    const int savedErrno = errno;
    if (requested == 0) {
        requested = signal;
        // A GUI thread that does not answer (a long computation, a stuck call) cannot hold it up.
        ::alarm(kGraceSeconds);
    }
    const char byte = 1;
    // Non-blocking: a full socket already holds a request, and the handler never waits.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals() {
    if (signalPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
    action.sa_handler = onDeadline;
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, nullptr);
}

bool terminationRequested() {
    return requested != 0;
}

void closeOnTerminationSignals(QWidget* mainWindow) {
    catchTerminationSignals();
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow,
                     [window = QPointer<QWidget>(mainWindow)] {
                         char bytes[16];
                         while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         if (window)
                             window->close();
                     });
}
