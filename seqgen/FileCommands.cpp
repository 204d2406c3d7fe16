#include "FileCommands.h"

#include "Instrument.h"
#include "SequenceFile.h"

#include <QFileInfo>

namespace vorlen {

namespace {

// The caption of the error boxes, and the window caption's stem once a file button is used.
QString programTitle() {
    return QString::fromUtf8(kInstrument.name);
}

} // namespace

FileCommands::FileCommands(SequenceDocument& document, FileDialogs& dialogs)
    : document_(document), dialogs_(dialogs) {}

void FileCommands::newFile() {
    shownFileName_.clear();
    if (onCaption)
        onCaption(programTitle());
    document_.clear();
    document_.setModified(false);
}

void FileCommands::openFile() {
    const FileChoice choice = dialogs_.openSequence(openFileName_);
    // A cancelled dialog still names the file last chosen in it.
    if (!choice.confirmed)
        return showFileName(openFileName_);
    showError(openPath(choice.fileName));
}

QString FileCommands::openPath(const QString& path) {
    openFileName_ = path;
    const SequenceLoad loaded = SequenceFile::load(openFileName_);
    if (!loaded.ok)
        return errorBoxText(loaded.errorText);
    document_.setEditorText(loaded.text);
    showFileName(openFileName_);
    return {};
}

void FileCommands::saveFile() {
    const FileChoice choice = dialogs_.saveSequence(saveFileName_);
    if (!choice.confirmed) {
        showFileName(saveFileName_);
        document_.setModified(false);
        return;
    }
    showError(savePath(choice.fileName));
}

QString FileCommands::savePath(const QString& path) {
    saveFileName_ = path;
    const SequenceSave saved = SequenceFile::save(saveFileName_, document_.editorText());
    if (!saved.ok)
        return errorBoxText(saved.errorText);
    showFileName(saveFileName_);
    document_.setModified(false);
    return {};
}

void FileCommands::showFileName(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    shownFileName_ = name.isEmpty() ? QString() : fileName;
    if (onCaption)
        onCaption(name.isEmpty() ? programTitle() : QStringLiteral("%1 - %2").arg(programTitle(), name));
}

void FileCommands::showError(const QString& errorText) {
    if (!errorText.isEmpty())
        dialogs_.showError(programTitle(), errorText);
}

// The platform's error box adds a full stop to the text.
QString FileCommands::errorBoxText(const QString& errorText) {
    return errorText + u'.';
}

} // namespace vorlen
