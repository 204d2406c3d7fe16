#pragma once

#include <QWidget>

class QCloseEvent;
class QShowEvent;

// What every instrument's main window offers the program around it (runMainWindow): About and Help
// asked for, and the close served. A close request runs the model's shut-down through
// shutDownForClose(); the window closes, and closed() is emitted, only once that has been done.
class InstrumentWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void aboutRequested();
    void helpRequested();
    // The window has closed after the shutdown steps: the program ends.
    void closed();

protected:
    // The control that has the focus when the window first shows: one whose keys do no harm, and
    // never the toolbar's exit button, which would otherwise be first. Its focus is drawn from the
    // start, as Qt draws a focus the keyboard moved, so the user sees where a key goes.
    void setStartFocus(QWidget* control) { startFocus_ = control; }
    // True once the model has shut down; false while it finishes something first and asks for the
    // close again when done.
    virtual bool shutDownForClose() = 0;
    void closeEvent(QCloseEvent* event) final;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* startFocus_ = nullptr;
};
