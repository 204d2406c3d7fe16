/*
 * Passes a script's calls on to an engine through the type-erased Calls, once the checks for an
 * open dialog, a busy program or a locked control let them through. A failed check has already
 * sent the error reply, so the slot just returns.
 */
#include "GeneratorAdaptor.h"

#include <utility>

GeneratorAdaptor::GeneratorAdaptor(BusContext& context, std::unique_ptr<Calls> calls,
                                   const QString& interfaceName, BusyReason onBusy)
    : QDBusAbstractAdaptor(&context), context_(context), calls_(std::move(calls)), onBusy_(std::move(onBusy)),
      wasRunning_(calls_->running()) {
    // add() calls running() at once, so calls_ must be set by now.
    context.properties(interfaceName).add(QStringLiteral("Running"), [this] { return QVariant(running()); });
}

QString GeneratorAdaptor::generatorInterfaceName() {
    return busInterfaceName(QStringLiteral("Generator"));
}

void GeneratorAdaptor::runStateChanged() {
    const bool running = calls_->running();
    // The engine's signal may come without a run ending; only the step from running to stopped
    // emits RunEnded.
    if (wasRunning_ && !running)
        emit RunEnded();
    wasRunning_ = running;
}

bool GeneratorAdaptor::unlockedOrRefused() const {
    if (!context_.acceptsCall())
        return false;
    if (calls_->controlsEnabled())
        return true;
    context_.refuseWhileRunning();
    return false;
}

void GeneratorAdaptor::On() {
    if (!context_.acceptsCall())
        return;
    if (const QString busy = onBusy_ ? onBusy_() : QString(); !busy.isEmpty())
        return context_.refuseWhileBusy(busy);
    calls_->turnOn();
}

// Skips the controls check, since Off has to work during a run.
void GeneratorAdaptor::Off() {
    if (context_.acceptsCall())
        calls_->turnOff();
}

void GeneratorAdaptor::High() {
    if (unlockedOrRefused())
        calls_->setSignalHigh();
}

void GeneratorAdaptor::Low() {
    if (unlockedOrRefused())
        calls_->setSignalLow();
}
