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
// fails, so editor and caption stay as they were.
class FileCommands {
public:
    FileCommands(SequenceDocument& document, FileDialogs& dialogs);

    // The toolbar's buttons: a dialog chooses the file, and a failure shows the error box.
    void newFile();
    void openFile();
    void saveFile();
    // Open and Save with `path` in place of a confirmed dialog, which remembers it as if chosen. A
    // failure shows no box: the text the box would show comes back; empty on success.
    QString openPath(const QString& path);
    QString savePath(const QString& path);

    // The file the caption names, as chosen; empty while the caption names none.
    const QString& fileName() const { return shownFileName_; }

    // The window caption the buttons set.
    std::function<void(const QString&)> onCaption;

private:
    void showFileName(const QString& fileName);
    void showError(const QString& errorText);

    static QString errorBoxText(const QString& errorText);

    SequenceDocument& document_;
    FileDialogs& dialogs_;
    QString openFileName_;
    QString saveFileName_;
    QString shownFileName_;
};

} // namespace vorlen
