#pragma once

#include "EditorText.h"
#include "SequenceDocument.h"
#include "SequenceFile.h"
#include "SequenceText.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vorlen {

// The caption of the error boxes, and the window caption's stem once a file command is used.
QString programTitle();

// New, Open and Save on the sequence document, and the caption that names the file; whoever chooses
// the file (a dialog, a script's path) calls these. Each of the open and the save side remembers the
// file last named to it, so that its dialog opens on it. A failed file operation stops where it fails,
// so document and caption stay as they were, and its error text comes back. A file is read, decoded and
// indexed on a thread of its own and handed to the document whole, in one step on the GUI thread, so
// the window answers while a large file loads; until then loading() holds, and whoever offers ON or a
// file command refuses it. Nothing waits for that thread: a read that never ends (a hung network
// file) does not keep the program from ending, and its result, should it come, is dropped once the
// commands are gone.
class FileCommands : public QObject {
    Q_OBJECT
public:
    using ReadFile = std::function<SequenceLoad(const QString& path)>;

    // readFile: how Open reads a file.
    explicit FileCommands(SequenceDocument& document, ReadFile readFile = &SequenceFile::load);
    ~FileCommands() override;

    void newFile();
    // Opens `path`, remembered as the open side's file; the error text, empty on success, comes to
    // `done` on the GUI thread once the load has ended.
    void openPath(const QString& path, std::function<void(const QString& errorText)> done);
    // Saves to `path`, remembered as the save side's file; the error text, empty on success.
    QString savePath(const QString& path);
    // A dialog closed without a choice: the caption names the file last chosen in it, and a cancelled
    // save counts the text as saved.
    void openCancelled();
    void saveCancelled();
    // The file each dialog opens on; empty before one was named.
    const QString& lastOpened() const { return openFileName_; }
    const QString& lastSaved() const { return saveFileName_; }

    // Replaces the document's text by `text` ('\n' line breaks) the way a file is loaded, without
    // naming a file; `done` comes on the GUI thread once the document holds it.
    void setText(QString text, std::function<void()> done);

    // A file is being loaded: the document, the caption and the file's name are about to change.
    bool loading() const { return loading_; }
    // The file the caption names, as chosen; empty while the caption names none.
    const QString& fileName() const { return shownFileName_; }

signals:
    void loadingChanged();
    // The window caption the file commands set.
    void captionChanged(const QString& caption);

private:
    struct Loaded;
    struct Handoff;
    // Reads the new text with `read` beside the event loop and hands it to the document. One load at a
    // time: whoever loads checks loading() first.
    void load(std::function<SequenceLoad()> read, bool fromFile, std::function<void(const QString&)> done);
    void finishLoad(Loaded& loaded);
    void setLoading(bool loading);
    void showFileName(const QString& fileName);

    static QString errorBoxText(const QString& errorText);

    SequenceDocument& document_;
    ReadFile readFile_;
    QString openFileName_;
    QString saveFileName_;
    QString shownFileName_;
    bool loading_ = false;
    std::function<void(const QString&)> loadDone_;
    // Where a load's thread hands its result to the GUI thread, as long as the commands live.
    std::shared_ptr<Handoff> handoff_;
};

} // namespace vorlen
