#pragma once

#include "FileCommands.h"
#include "FileDialogs.h"

#include <QObject>

namespace vorlen {

// The toolbar's New, Open and Save: a dialog, opened on the file last chosen in it, chooses the file
// for the model's file commands, and a failure shows the error box.
class FileButtons : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `parent`; `files` and `dialogs` outlive it.
    FileButtons(FileCommands& files, FileDialogs& dialogs, QObject* parent);

    void newFile() { files_.newFile(); }
    void openFile();
    void saveFile();

private:
    void showError(const QString& errorText);

    FileCommands& files_;
    FileDialogs& dialogs_;
};

} // namespace vorlen
