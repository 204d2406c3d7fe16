/*
 * Carries out New, Open and Save on the document and keeps the caption in step. Open and setText
 * share one path: load() starts a detached thread that reads and indexes the text, the result is
 * queued to the GUI thread, and finishLoad() installs it, ends the loading state and calls the
 * caller back. Save runs on the calling thread and returns its error text directly. The loading
 * flag, the pending callback and the document are touched on the GUI thread only.
 */
#include "FileCommands.h"

#include "Instrument.h"
#include "SequenceFile.h"

#include <QFileInfo>
#include <mutex>
#include <thread>
#include <utility>

namespace vorlen {

QString programTitle() {
    return QString::fromUtf8(kInstrument.name);
}

struct FileCommands::Loaded {
    bool ok = false;
    bool fromFile = false;
    EditorText text;
    SequenceText sequence;
    QString errorText;
};

// A load's thread posts its result to `receiver` under the lock; the commands, when they go, clear it
// under the same lock, and deleting the receiver drops whatever was posted to it.
struct FileCommands::Handoff {
    std::mutex mutex;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
};

FileCommands::FileCommands(SequenceDocument& document, ReadFile readFile)
    : document_(document), readFile_(std::move(readFile)), handoff_(std::make_shared<Handoff>()) {}

FileCommands::~FileCommands() {
    // Locals go in reverse order: the lock is released first, then the receiver is deleted. A
    // thread still reading holds its own share of the handoff, so the mutex outlives this object.
    std::unique_ptr<QObject> receiver; // deleted once the lock is let go
    const std::lock_guard lock(handoff_->mutex);
    receiver = std::move(handoff_->receiver);
}

void FileCommands::newFile() {
    shownFileName_.clear();
    emit captionChanged(programTitle());
    document_.clear();
    document_.setModified(false);
}

void FileCommands::openCancelled() {
    showFileName(openFileName_);
}

void FileCommands::openPath(const QString& path, std::function<void(const QString&)> done) {
    // Remembered before the read, so a path that fails to load is still the one the next open
    // dialog starts on.
    openFileName_ = path;
    load([read = readFile_, path] { return read(path); }, true, std::move(done));
}

void FileCommands::setText(QString text, std::function<void()> done) {
    load(
        [text = std::move(text)]() mutable {
            return SequenceLoad{true, std::move(text), {}};
        },
        false, [done = std::move(done)](const QString&) { done(); });
}

void FileCommands::load(std::function<SequenceLoad()> read, bool fromFile,
                        std::function<void(const QString&)> done) {
    // There is one loadDone_, so a second load would overwrite the first one's callback.
    Q_ASSERT(!loading_);
    setLoading(true);
    loadDone_ = std::move(done);
    // Only what the thread owns goes with it; `this` is used on the GUI thread, through the receiver.
    std::thread([this, handoff = handoff_, read = std::move(read), fromFile] {
        auto loaded = std::make_shared<Loaded>();
        SequenceLoad load = read();
        loaded->ok = load.ok;
        loaded->fromFile = fromFile;
        loaded->errorText = std::move(load.errorText);
        if (load.ok) {
            // The index must be built first: it views load.text, which the next line moves away.
            loaded->sequence = SequenceText(QStringView(load.text));
            loaded->text = EditorText(std::move(load.text));
        }
        const std::lock_guard lock(handoff->mutex);
        // A null receiver means the commands are gone, and the result is dropped with `loaded`.
        if (handoff->receiver)
            QMetaObject::invokeMethod(
                handoff->receiver.get(), [this, loaded] { finishLoad(*loaded); }, Qt::QueuedConnection);
    }).detach();
}

void FileCommands::finishLoad(Loaded& loaded) {
    if (loaded.ok) {
        document_.setText(std::move(loaded.text), std::move(loaded.sequence));
        if (loaded.fromFile)
            showFileName(openFileName_);
    }
    setLoading(false);
    // Loading has ended and loadDone_ is empty before the callback runs, so the callback may
    // itself start another load.
    if (const auto done = std::exchange(loadDone_, nullptr))
        done(loaded.ok ? QString() : errorBoxText(loaded.errorText));
}

void FileCommands::setLoading(bool loading) {
    loading_ = loading;
    emit loadingChanged();
}

void FileCommands::saveCancelled() {
    showFileName(saveFileName_);
    document_.setModified(false);
}

QString FileCommands::savePath(const QString& path) {
    saveFileName_ = path;
    const SequenceSave saved = SequenceFile::save(saveFileName_, document_.toPlainText());
    if (!saved.ok)
        return errorBoxText(saved.errorText);
    showFileName(saveFileName_);
    document_.setModified(false);
    return {};
}

void FileCommands::showFileName(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    // A path without a last part counts as no file: "/a/" gives the bare title and an empty name,
    // "/a/b.vrl" gives "Vorlen - b.vrl". Both texts go into one arg() call, so a "%1" in a file
    // name stays as it is.
    shownFileName_ = name.isEmpty() ? QString() : fileName;
    emit captionChanged(name.isEmpty() ? programTitle()
                                       : QStringLiteral("%1 - %2").arg(programTitle(), name));
}

// The platform's error box adds a full stop to the text.
QString FileCommands::errorBoxText(const QString& errorText) {
    return errorText + u'.';
}

} // namespace vorlen
