/*
 * Turns bus calls into engine and file commands and publishes the generator's state as properties.
 * Step, run mode and source go to the engine; the sequence text, New, Open and Save go to the file
 * commands and are also refused while a file is loading. Arguments are checked before the lock,
 * and the first check that fails sends its refusal and ends the call. SetSequence and Open finish
 * later, so they take a delayed reply and answer it from a callback.
 */
#include "BusAdaptor.h"

#include "BusContext.h"
#include "SequenceFile.h"

#include <QFileInfo>
#include <utility>

namespace vorlen {

namespace {

// The program's working folder is no business of a script's: a path names its file on its own.
bool absoluteOrRefused(const QString& path, const BusContext& context) {
    // A path such as /tmp/a.txt passes, while a.txt is refused, since it would depend on the
    // folder the program was started in.
    if (QFileInfo(path).isAbsolute())
        return true;
    context.refuseInvalidArgument(QStringLiteral("The path must be absolute"));
    return false;
}

} // namespace

// Gives back a function, not a text, so the loading state is read afresh at each call. An empty
// string means not busy. The function holds files by reference, so files must outlive it.
GeneratorAdaptor::BusyReason loadingReason(const FileCommands& files) {
    return [&files] { return files.loading() ? QStringLiteral("Not while a file is loading") : QString(); };
}

BusAdaptor::BusAdaptor(BusContext& context, SequenceModel& model)
    : GeneratorAdaptor(context, model.engine, QString(), loadingReason(model.files)), engine_(model.engine),
      files_(model.files), document_(model.document) {
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("StepMs"), [this] { return QVariant(stepMs()); });
    properties.add(
        QStringLiteral("Sequence"), [this] { return QVariant(sequence()); },
        [this] { return document_.revision(); });
    properties.add(QStringLiteral("RunMode"), [this] { return QVariant(runMode()); });
    properties.add(QStringLiteral("Source"), [this] { return QVariant(source()); });
    properties.add(QStringLiteral("Step"), [this] { return QVariant(step()); });
    properties.add(QStringLiteral("Length"), [this] { return QVariant(length()); });
    properties.add(QStringLiteral("FileName"), [this] { return QVariant(fileName()); });
}

// The document's own text, shared, never converted; read when it has changed, at most twenty times a
// second.
QString BusAdaptor::sequence() const {
    return document_.toPlainText();
}

// Gives the same two words that SetRunMode accepts, so a value read here can be written back
// unchanged.
QString BusAdaptor::runMode() const {
    return engine_.singleRunDown() ? QStringLiteral("single") : QStringLiteral("loop");
}

QString BusAdaptor::source() const {
    return engine_.storedSequenceDown() ? QStringLiteral("stored") : QStringLiteral("random");
}

// Sends the refusal itself, so a caller that gets false must simply return. The wording comes from
// loadingReason, the same function the base class is given.
bool BusAdaptor::notLoadingOrRefused() const {
    if (const QString busy = loadingReason(files_)(); !busy.isEmpty()) {
        context().refuseWhileBusy(busy);
        return false;
    }
    return true;
}

void BusAdaptor::SetStepMs(uint ms) {
    // 0 passes this check and stands for no step time; only values above kMaxPeriodMs are refused.
    if (ms > SequenceEngine::kMaxPeriodMs)
        return context().refuseInvalidArgument(
            QStringLiteral("The step lasts 1 to %1 ms, or 0 for none").arg(SequenceEngine::kMaxPeriodMs));
    if (!unlockedOrRefused())
        return;
    typeOnKeypad(engine_, ms);
}

// The two checks are joined so that the second is not asked once the first has refused: a call
// gets one error at most. delayReply is reached only when both pass, so a refused call is not also
// left waiting for a delayed answer.
void BusAdaptor::SetSequence(const QString& text) {
    // Line breaks are converted before the length is measured, so the limit applies to the text
    // that is handed to setText.
    QString lines = toEditorLineBreaks(text);
    if (lines.size() > SequenceFile::maxCharacters)
        return context().refuseInvalidArgument(
            QStringLiteral("A sequence holds at most %1 characters").arg(SequenceFile::maxCharacters));
    // Indexed beside the event loop like a file; the reply waits for the editor to hold it.
    if (unlockedOrRefused() && notLoadingOrRefused())
        files_.setText(std::move(lines), [reply = context().delayReply()] { reply.succeed(); });
}

void BusAdaptor::SetRunMode(const QString& mode) {
    // The comparison is exact, including case: "single" passes and "Single" is refused.
    if (mode != u"single" && mode != u"loop")
        return context().refuseInvalidArgument(QStringLiteral("The run mode is \"single\" or \"loop\""));
    if (!unlockedOrRefused())
        return;
    mode == u"single" ? engine_.selectSingleRun() : engine_.selectLoopRun();
}

void BusAdaptor::SetSource(const QString& source) {
    if (source != u"stored" && source != u"random")
        return context().refuseInvalidArgument(QStringLiteral("The source is \"stored\" or \"random\""));
    if (!unlockedOrRefused())
        return;
    source == u"stored" ? engine_.selectStoredSequence() : engine_.selectRandomBits();
}

void BusAdaptor::New() {
    if (unlockedOrRefused() && notLoadingOrRefused())
        files_.newFile();
}

void BusAdaptor::Open(const QString& path) {
    if (!absoluteOrRefused(path, context()))
        return;
    // An existing file that is too large is refused by its size, before openPath is called. A
    // missing path or a folder skips this check and goes on to openPath, whose error text then
    // becomes the reply.
    if (const QFileInfo file(path); file.isFile() && file.size() > SequenceFile::maxFileBytes)
        return context().refuseInvalidArgument(
            QStringLiteral("A sequence file holds at most %1 bytes").arg(SequenceFile::maxFileBytes));
    if (!unlockedOrRefused() || !notLoadingOrRefused())
        return;
    // The reply waits for the load, which runs beside the event loop.
    files_.openPath(path, [reply = context().delayReply()](const QString& error) {
        // An empty error text means the load succeeded; otherwise the text goes to the caller
        // under the File error name.
        error.isEmpty() ? reply.succeed() : reply.refuse(busErrorName("File"), error);
    });
}

void BusAdaptor::Save(const QString& path) {
    // The checks run from left to right and stop at the first refusal, so a relative path is
    // reported even during a run or a load.
    if (!absoluteOrRefused(path, context()) || !unlockedOrRefused() || !notLoadingOrRefused())
        return;
    // savePath returns its result directly, so no delayed reply is needed, unlike in Open. With an
    // empty error the method just ends, and the call counts as successful.
    if (const QString error = files_.savePath(path); !error.isEmpty())
        context().refuse(busErrorName("File"), error);
}

} // namespace vorlen
