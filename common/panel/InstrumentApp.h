#pragma once

#include "EmergencyStop.h"
#include "PanelWidgets.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

// How every program starts: termination signals are caught before anything else, and every other
// way to end (a fatal signal, exit()) runs the emergency steps (EmergencyStop.h); without a display,
// one line on standard error and exit code 1; otherwise the application with the panel's fonts, in
// which createWindows() builds the windows in their order and runs them (usually through
// runMainWindow). A termination signal that comes before the windows are built ends the program
// without them, its port untouched.
template <class CreateWindows> int runInstrument(int& argc, char** argv, CreateWindows&& createWindows) {
    catchTerminationSignals();
    emergency::runStepsOnFatalSignalsAndExit();
    if (!displayAvailable())
        return 1;
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(panelFont());
    // The GUI thread's timed sleeps (its event loop waiting for the next Qt timer) end without the
    // kernel's default 50 µs of grouping slack, which would be 5 % of the shortest half-period.
    // Slack is per thread, and threads started from here on inherit this one's. 1 ns, since 0 would
    // mean "the default"; where it is refused, the default stays.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (terminationRequested())
        return 0;
    return createWindows();
}

// Shows the main window and runs the event loop: its About and Help requests show those windows
// (not modal, brought to the front), and once it has served a close request (its own, or a
// termination signal) the program ends, even while a secondary window is shown.
template <class Main, class About, class Help> int runMainWindow(Main& main, About& about, Help& help) {
    QObject::connect(&main, &Main::aboutRequested, &about, [&about] { showAndRaise(&about); });
    QObject::connect(&main, &Main::helpRequested, &help, [&help] { showAndRaise(&help); });
    QObject::connect(&main, &Main::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    closeOnTerminationSignals(&main);
    main.show();
#ifdef INSTRUMENT_TEST_BUILD
    // Test builds only: a GUI thread that stops answering once the window is up, to show that a
    // termination signal ends the program all the same.
    if (qEnvironmentVariableIsSet("INSTRUMENT_TEST_FREEZE"))
        QTimer::singleShot(0, [] {
            std::fputs("frozen\n", stderr);
            for (;;)
                ::pause();
        });
    // Test builds only: exit(1) from the GUI thread at the first byte on standard input, as Qt ends
    // the program when its display goes away.
    if (qEnvironmentVariableIsSet("INSTRUMENT_TEST_EXIT_ON_INPUT")) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &main);
        QObject::connect(input, &QSocketNotifier::activated, [] { std::exit(1); });
    }
#endif
    return QApplication::exec();
}
