#include "FileCommands.h"

#include "SequenceFile.h"

#include <QFileInfo>

namespace vorlen {

FileCommands::FileCommands(SequenceDocument& document, FileDialogs& dialogs)
    : document_(document), dialogs_(dialogs) {}

void FileCommands::newFile() {
    if (onCaption)
        onCaption(QString::fromLatin1(kProgramTitle));
    document_.clear();
    document_.setModified(false);
}

void FileCommands::openFile() {
    const FileChoice choice = dialogs_.openSequence(openFileName_);
    if (choice.confirmed) {
        openFileName_ = choice.fileName;
        const SequenceLoad loaded = SequenceFile::load(openFileName_);
        if (!loaded.ok)
            return showError(loaded.errorText);
        document_.setEditorText(loaded.text);
    }
    // A cancelled dialog still names the file last chosen in it.
    showFileName(openFileName_);
}

void FileCommands::saveFile() {
    const FileChoice choice = dialogs_.saveSequence(saveFileName_);
    if (choice.confirmed) {
        saveFileName_ = choice.fileName;
        const SequenceSave saved = SequenceFile::save(saveFileName_, document_.editorText());
        if (!saved.ok)
            return showError(saved.errorText);
    }
    showFileName(saveFileName_);
    document_.setModified(false);
}

void FileCommands::showFileName(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    if (onCaption)
        onCaption(name.isEmpty() ? QString::fromLatin1(kProgramTitle)
                                 : QStringLiteral("%1 - %2").arg(QLatin1String(kProgramTitle), name));
}

void FileCommands::showError(const QString& text) {
    dialogs_.showError(QString::fromLatin1(kProgramTitle), text + u'.');
}

} // namespace vorlen
