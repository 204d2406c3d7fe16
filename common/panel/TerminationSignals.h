#pragma once

#include <QWidget>

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) become a close request
// of the main window, so the shutdown steps run and no line is left high. Call once, after the
// QApplication exists.
void closeOnTerminationSignals(QWidget* mainWindow);
