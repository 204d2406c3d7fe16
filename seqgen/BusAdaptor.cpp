#include "BusAdaptor.h"

#include "BusContext.h"
#include "SequenceFile.h"

#include <QFileInfo>
#include <utility>

namespace vorlen {

namespace {

// The program's working folder is no business of a script's: a path names its file on its own.
bool absoluteOrRefused(const QString& path, const BusContext& context) {
    if (QFileInfo(path).isAbsolute())
        return true;
    context.refuseInvalidArgument(QStringLiteral("The path must be absolute"));
    return false;
}

} // namespace

BusAdaptor::BusAdaptor(BusContext& context, SequenceEngine& engine, FileCommands& files,
                       SequenceDocument& editor)
    : QDBusAbstractAdaptor(&context), context_(context), engine_(engine), files_(files), editor_(editor),
      mirrorState_(std::move(engine.onStateChanged)), wasRunning_(engine.running()) {
    engine_.onStateChanged = [this] {
        if (mirrorState_)
            mirrorState_();
        stateChanged();
    };
    PropertyPublisher& properties = context.properties();
    properties.add(QStringLiteral("Running"), [this] { return QVariant(running()); });
    properties.add(QStringLiteral("StepMs"), [this] { return QVariant(stepMs()); });
    properties.add(
        QStringLiteral("Sequence"), [this] { return QVariant(sequence()); },
        [this] { return editor_.revision(); });
    properties.add(QStringLiteral("RunMode"), [this] { return QVariant(runMode()); });
    properties.add(QStringLiteral("Source"), [this] { return QVariant(source()); });
    properties.add(QStringLiteral("Step"), [this] { return QVariant(step()); });
    properties.add(QStringLiteral("Length"), [this] { return QVariant(length()); });
    properties.add(QStringLiteral("FileName"), [this] { return QVariant(fileName()); });
}

BusAdaptor::~BusAdaptor() {
    engine_.onStateChanged = std::move(mirrorState_);
}

// The editor's own text, shared, never converted; read when it has changed, at most twenty times a second.
QString BusAdaptor::sequence() const {
    return editor_.editorText();
}

QString BusAdaptor::runMode() const {
    return engine_.singleRunDown() ? QStringLiteral("single") : QStringLiteral("loop");
}

QString BusAdaptor::source() const {
    return engine_.storedSequenceDown() ? QStringLiteral("stored") : QStringLiteral("random");
}

void BusAdaptor::stateChanged() {
    const bool running = engine_.running();
    if (wasRunning_ && !running)
        emit RunEnded();
    wasRunning_ = running;
}

bool BusAdaptor::notLoadingOrRefused() const {
    if (!files_.loading())
        return true;
    context_.refuseWhileBusy(QStringLiteral("Not while a file is loading"));
    return false;
}

void BusAdaptor::On() {
    if (context_.acceptsCall() && notLoadingOrRefused())
        engine_.turnOn();
}

void BusAdaptor::Off() {
    if (context_.acceptsCall())
        engine_.turnOff();
}

void BusAdaptor::High() {
    if (unlockedOrRefused(engine_, context_))
        engine_.setSignalHigh();
}

void BusAdaptor::Low() {
    if (unlockedOrRefused(engine_, context_))
        engine_.setSignalLow();
}

void BusAdaptor::SetStepMs(uint ms) {
    if (ms > SequenceEngine::kMaxPeriodMs)
        return context_.refuseInvalidArgument(
            QStringLiteral("The step lasts 1 to 3600000 ms, or 0 for none"));
    if (!unlockedOrRefused(engine_, context_))
        return;
    typeOnKeypad(engine_, ms);
}

void BusAdaptor::SetSequence(const QString& text) {
    QString lines = toEditorLineBreaks(text);
    if (lines.size() > SequenceFile::maxCharacters)
        return context_.refuseInvalidArgument(
            QStringLiteral("A sequence holds at most %1 characters").arg(SequenceFile::maxCharacters));
    // Indexed beside the event loop like a file; the reply waits for the editor to hold it.
    if (unlockedOrRefused(engine_, context_) && notLoadingOrRefused())
        files_.setText(std::move(lines), [reply = context_.delayReply()] { reply.succeed(); });
}

void BusAdaptor::SetRunMode(const QString& mode) {
    if (mode != u"single" && mode != u"loop")
        return context_.refuseInvalidArgument(QStringLiteral("The run mode is \"single\" or \"loop\""));
    if (!unlockedOrRefused(engine_, context_))
        return;
    mode == u"single" ? engine_.selectSingleRun() : engine_.selectLoopRun();
}

void BusAdaptor::SetSource(const QString& source) {
    if (source != u"stored" && source != u"random")
        return context_.refuseInvalidArgument(QStringLiteral("The source is \"stored\" or \"random\""));
    if (!unlockedOrRefused(engine_, context_))
        return;
    source == u"stored" ? engine_.selectStoredSequence() : engine_.selectRandomBits();
}

void BusAdaptor::New() {
    if (unlockedOrRefused(engine_, context_) && notLoadingOrRefused())
        files_.newFile();
}

void BusAdaptor::Open(const QString& path) {
    if (!absoluteOrRefused(path, context_))
        return;
    if (const QFileInfo file(path); file.isFile() && file.size() > SequenceFile::maxFileBytes)
        return context_.refuseInvalidArgument(
            QStringLiteral("A sequence file holds at most %1 bytes").arg(SequenceFile::maxFileBytes));
    if (!unlockedOrRefused(engine_, context_) || !notLoadingOrRefused())
        return;
    // The reply waits for the load, which runs beside the event loop.
    files_.openPath(path, [reply = context_.delayReply()](const QString& error) {
        error.isEmpty() ? reply.succeed() : reply.refuse(busErrorName("File"), error);
    });
}

void BusAdaptor::Save(const QString& path) {
    if (!absoluteOrRefused(path, context_) || !unlockedOrRefused(engine_, context_) || !notLoadingOrRefused())
        return;
    if (const QString error = files_.savePath(path); !error.isEmpty())
        context_.refuse(busErrorName("File"), error);
}

} // namespace vorlen
