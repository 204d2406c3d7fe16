#include "InstrumentWindow.h"

#include <QCloseEvent>
#include <QShowEvent>

void InstrumentWindow::closeEvent(QCloseEvent* event) {
    if (shutDownForClose()) {
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}

// Qt forgets a keyboard focus as a window shows, and lays the toolbar's buttons out only then.
void InstrumentWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (startFocus_ == nullptr || event->spontaneous())
        return;
    startFocus_->setFocus();
    setAttribute(Qt::WA_KeyboardFocusChange);
    startFocus_ = nullptr;
}
