#include "FileCommands.h"

#include "Instrument.h"
#include "SequenceFile.h"

#include <QFileInfo>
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

FileCommands::FileCommands(SequenceDocument& document)
    : document_(document), receiver_(std::make_unique<QObject>()) {
    loader_.setMaxThreadCount(1);
}

FileCommands::~FileCommands() {
    loader_.waitForDone();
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
    openFileName_ = path;
    load([path] { return SequenceFile::load(path); }, true, std::move(done));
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
    setLoading(true);
    QObject* receiver = receiver_.get();
    loader_.start([this, read = std::move(read), fromFile, receiver, done = std::move(done)]() mutable {
        auto loaded = std::make_shared<Loaded>();
        SequenceLoad load = read();
        loaded->ok = load.ok;
        loaded->fromFile = fromFile;
        loaded->errorText = std::move(load.errorText);
        if (load.ok) {
            loaded->sequence = SequenceText(QStringView(load.text));
            loaded->text = EditorText(std::move(load.text));
        }
        QMetaObject::invokeMethod(
            receiver, [this, loaded, done = std::move(done)] { finishLoad(*loaded, done); },
            Qt::QueuedConnection);
    });
}

void FileCommands::finishLoad(Loaded& loaded, const std::function<void(const QString&)>& done) {
    if (loaded.ok) {
        document_.setText(std::move(loaded.text), std::move(loaded.sequence));
        if (loaded.fromFile)
            showFileName(openFileName_);
    }
    setLoading(false);
    if (done)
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
    shownFileName_ = name.isEmpty() ? QString() : fileName;
    emit captionChanged(name.isEmpty() ? programTitle()
                                       : QStringLiteral("%1 - %2").arg(programTitle(), name));
}

// The platform's error box adds a full stop to the text.
QString FileCommands::errorBoxText(const QString& errorText) {
    return errorText + u'.';
}

} // namespace vorlen
