#pragma once

#include "EditorText.h"
#include "FileDialogs.h"
#include "SequenceFile.h"
#include "SequenceText.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace vorlen {

// The editor's content as the file buttons handle it: its text with '\n' line breaks.
class SequenceDocument {
public:
    virtual ~SequenceDocument() = default;
    virtual QString editorText() const = 0;
    // Changes whenever the text does: whoever keeps a view of the text compares this, not a copy that
    // the next key would have to detach.
    virtual quint64 revision() const = 0;
    // Replaces the whole content in one step; the editor reports the change. `sequence` is the same
    // text as the run reads it (SequenceText(text.text())), built beforehand so that the step costs
    // no conversion.
    virtual void setEditorText(EditorText text, SequenceText sequence) = 0;
    virtual void clear() = 0;
    virtual void setModified(bool modified) = 0;
};

// New, Open and Save, and the caption that names the file. A failed file operation stops where it
// fails, so editor and caption stay as they were. A file is read, decoded and indexed on a thread of
// its own and handed to the editor whole, in one step on the GUI thread, so the window answers while a
// large file loads; until then loading() holds, and whoever offers ON or a file command refuses it.
class FileCommands {
public:
    FileCommands(SequenceDocument& document, FileDialogs& dialogs);
    ~FileCommands();
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    // The toolbar's buttons: a dialog chooses the file, and a failure shows the error box.
    void newFile();
    void openFile();
    void saveFile();
    // Open and Save with `path` in place of a confirmed dialog, which remembers it as if chosen. A
    // failure shows no box: the text the box would show comes back; empty on success. Open's comes
    // to `done` on the GUI thread once the load has ended.
    void openPath(const QString& path, std::function<void(const QString& errorText)> done);
    // Replaces the editor's text by `text` ('\n' line breaks) the way a file is loaded, without naming
    // a file; `done` comes on the GUI thread once the editor holds it.
    void setText(QString text, std::function<void()> done);
    QString savePath(const QString& path);

    // A file is being loaded: the editor, the caption and the file's name are about to change.
    bool loading() const { return loading_; }
    // loading() changed.
    std::function<void()> onLoadingChanged;

    // The file the caption names, as chosen; empty while the caption names none.
    const QString& fileName() const { return shownFileName_; }

    // The window caption the buttons set.
    std::function<void(const QString&)> onCaption;

private:
    struct Loaded;
    // Reads the new text with `read` beside the event loop and hands it to the editor.
    void load(std::function<SequenceLoad()> read, bool fromFile, std::function<void(const QString&)> done);
    void finishLoad(Loaded& loaded, const std::function<void(const QString&)>& done);
    void setLoading(bool loading);
    void showFileName(const QString& fileName);
    void showError(const QString& errorText);

    static QString errorBoxText(const QString& errorText);

    SequenceDocument& document_;
    FileDialogs& dialogs_;
    QString openFileName_;
    QString saveFileName_;
    QString shownFileName_;
    bool loading_ = false;
    // Takes a load's result on the GUI thread; a result that arrives after it is gone is dropped.
    std::unique_ptr<QObject> receiver_;
    QThreadPool loader_;
};

} // namespace vorlen
