#pragma once

#include "BusContext.h"

#include <QDBusAbstractAdaptor>
#include <QString>
#include <functional>
#include <memory>

// What every generator offers a script, whichever generator it is: interface <prefix>.Generator with
// ON, OFF, the high and low buttons, the Running property and the RunEnded signal. The instruments'
// own interfaces derive from it, so they offer the same calls beside their setters. High and Low are
// what a run locks, refused with <prefix>.Error.Running while it lasts; every call is refused as busy
// while a modal dialog of the program is open.
class GeneratorAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    // <prefix>.Generator (moc needs a literal).
    Q_CLASSINFO("D-Bus Interface", GENERATOR_INTERFACE)
    Q_PROPERTY(bool Running READ running)

public:
    // Why ON would be refused as busy now (a file still loading); empty when it would not.
    using BusyReason = std::function<QString()>;

    // The Generator interface of `engine` (WaveEngine, PeriodEngine, SequenceEngine): its calls, its
    // controlsEnabled() for what a run locks, and its stateChanged signal for RunEnded. Lives as a child
    // of `context`; the engine outlives it.
    template <class Engine>
    GeneratorAdaptor(BusContext& context, Engine& engine, BusyReason onBusy = {})
        : GeneratorAdaptor(context, engine, generatorInterfaceName(), std::move(onBusy)) {}

    static QString generatorInterfaceName();

    bool running() const { return calls_->running(); }

public slots:
    void On();
    void Off();
    void High();
    void Low();

signals:
    // A run is over: it reached its end, or OFF.
    void RunEnded();

protected:
    // An instrument's own interface `interfaceName`, which offers the same calls and announces Running
    // with its other properties.
    template <class Engine>
    GeneratorAdaptor(BusContext& context, Engine& engine, const QString& interfaceName, BusyReason onBusy)
        : GeneratorAdaptor(context, std::make_unique<EngineCalls<Engine>>(engine), interfaceName,
                           std::move(onBusy)) {
        connect(&engine, &Engine::stateChanged, this, &GeneratorAdaptor::runStateChanged);
    }

    BusContext& context() const { return context_; }
    // What a run locks: true while the engine's controls are enabled (and no modal dialog is open);
    // otherwise false, and the call in progress refused as the window would refuse the click.
    bool unlockedOrRefused() const;

private:
    class Calls {
    public:
        virtual ~Calls() = default;
        virtual void turnOn() = 0;
        virtual void turnOff() = 0;
        virtual void setSignalHigh() = 0;
        virtual void setSignalLow() = 0;
        virtual bool running() const = 0;
        virtual bool controlsEnabled() const = 0;
    };
    template <class Engine> class EngineCalls final : public Calls {
    public:
        explicit EngineCalls(Engine& engine) : engine_(engine) {}
        void turnOn() override { engine_.turnOn(); }
        void turnOff() override { engine_.turnOff(); }
        void setSignalHigh() override { engine_.setSignalHigh(); }
        void setSignalLow() override { engine_.setSignalLow(); }
        bool running() const override { return engine_.running(); }
        bool controlsEnabled() const override { return engine_.controlsEnabled(); }

    private:
        Engine& engine_;
    };

    GeneratorAdaptor(BusContext& context, std::unique_ptr<Calls> calls, const QString& interfaceName,
                     BusyReason onBusy);
    void runStateChanged();

    BusContext& context_;
    std::unique_ptr<Calls> calls_;
    BusyReason onBusy_;
    bool wasRunning_;
};
