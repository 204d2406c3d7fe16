#include "InstrumentWindow.h"

#include <QCloseEvent>

void InstrumentWindow::closeEvent(QCloseEvent* event) {
    if (shutDownForClose()) {
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}
