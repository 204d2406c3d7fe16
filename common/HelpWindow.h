#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>

class QPlainTextEdit;

// The Help window: the instrument's user guide, line for line, in a read-only box that fills the
// window. Not modal; the close box hides it and it keeps its scroll position until shown again.
class HelpWindow : public QDialog {
public:
    HelpWindow(const QStringList& guide, QSize clientSize, QWidget* parent = nullptr);

protected:
    // The light yellow background is set again at every showing.
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memo_;
};

// The lines of a guide file (UTF-8, one line per line, the last newline ending the last line).
// Throws std::runtime_error when the file is missing, as it is from a program built without the
// panel_resources library.
QStringList loadGuide(const QString& path);
