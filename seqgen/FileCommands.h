#pragma once

#include "FileDialogs.h"

#include <QString>
#include <functional>

namespace vorlen {

// The editor's content as the file buttons handle it: its text with '\n' line breaks.
class SequenceDocument {
public:
    virtual ~SequenceDocument() = default;
    virtual QString editorText() const = 0;
    // Replaces the whole content; the editor reports the change.
    virtual void setEditorText(const QString& text) = 0;
    virtual void clear() = 0;
    virtual void setModified(bool modified) = 0;
};

// New, Open and Save, and the caption that names the file. A failed file operation stops where it
// fails and shows its error box, so editor and caption stay as they were.
class FileCommands {
public:
    FileCommands(SequenceDocument& document, FileDialogs& dialogs);

    void newFile();
    void openFile();
    void saveFile();

    // The window caption the buttons set.
    std::function<void(const QString&)> onCaption;

private:
    void showFileName(const QString& fileName);
    void showError(const QString& text);

    SequenceDocument& document_;
    FileDialogs& dialogs_;
    QString openFileName_;
    QString saveFileName_;
};

} // namespace vorlen
