#pragma once

#include "FileDialogs.h"

#include <QFileDialog>
#include <QWidget>
#include <memory>

namespace vorlen {

// The file buttons' dialogs as Qt's file dialogs and message box, modal over the main window.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    FileChoice openSequence(const QString& lastFileName) override;
    FileChoice saveSequence(const QString& lastFileName) override;
    void showError(const QString& title, const QString& text) override;

    // The open and the save dialog as shown, each opened on the file last chosen in it.
    static std::unique_ptr<QFileDialog> makeOpenDialog(QWidget* parent, const QString& lastFileName);
    static std::unique_ptr<QFileDialog> makeSaveDialog(QWidget* parent, const QString& lastFileName);

private:
    QWidget* parent_;
};

} // namespace vorlen
