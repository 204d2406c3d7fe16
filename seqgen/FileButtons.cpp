/*
 * Turns a click into a dialog, passes the chosen path to the file commands and puts any error text
 * that comes back into a box. A save answers at once, an open through a callback after the click
 * has returned.
 */
#include "FileButtons.h"

#include <QPointer>

namespace vorlen {

FileButtons::FileButtons(FileCommands& files, FileDialogs& dialogs, QObject* parent)
    : QObject(parent), files_(files), dialogs_(dialogs) {}

void FileButtons::openFile() {
    const FileChoice choice = dialogs_.openSequence(files_.lastOpened());
    if (!choice.confirmed)
        return files_.openCancelled();
    // The load ends later; a window closed meanwhile shows no box.
    files_.openPath(choice.fileName, [self = QPointer<FileButtons>(this)](const QString& errorText) {
        if (self)
            self->showError(errorText);
    });
}

void FileButtons::saveFile() {
    const FileChoice choice = dialogs_.saveSequence(files_.lastSaved());
    if (!choice.confirmed)
        return files_.saveCancelled();
    showError(files_.savePath(choice.fileName));
}

// An empty text means success and shows nothing, so callers pass their result on untested.
void FileButtons::showError(const QString& errorText) {
    if (!errorText.isEmpty())
        dialogs_.showError(programTitle(), errorText);
}

} // namespace vorlen
