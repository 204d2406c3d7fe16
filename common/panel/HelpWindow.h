#pragma once

#include "InstrumentInfo.h"

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// The Help window of an instrument's build for COM<comPort>: its user guide, line for line, in a
// read-only box that fills the window. Not modal; the close box hides it and it keeps its scroll
// position until shown again. Throws std::invalid_argument for a port the instrument is not built
// for, and as loadGuide does.
class HelpWindow : public QDialog {
public:
    HelpWindow(int comPort, const InstrumentInfo& instrument, QWidget* parent = nullptr);

protected:
    // The light yellow background is set again at every showing.
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memo_;
};

// The lines of a guide file (UTF-8, one line per line, the last newline ending the last line).
// Throws std::runtime_error when the file is missing, as it is from a program built without its
// instrument's resource library.
QStringList loadGuide(const QString& path);
