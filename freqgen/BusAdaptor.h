#pragma once

#include "BusContext.h"
#include "WaveEngine.h"

#include <QDBusAbstractAdaptor>
#include <QString>

namespace pulmark {

// The square-wave generator on the session bus, interface <prefix>.Pulmark: the same engine calls
// as the keypad in its two entry modes, the high and low buttons and ON/OFF. While the wave runs,
// what the window locks is refused with <prefix>.Error.Running.
class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint PeriodMs READ periodMs)
    Q_PROPERTY(uint DutyPercent READ dutyPercent)
    Q_PROPERTY(QString Frequency READ frequency)

public:
    // Lives as a child of `context`; the engine outlives it.
    BusAdaptor(BusContext& context, WaveEngine& engine);

    bool running() const { return engine_.running(); }
    QString port() const { return context_.portState(); }
    uint periodMs() const { return static_cast<uint>(engine_.periodMs().toInt()); }
    uint dutyPercent() const { return static_cast<uint>(engine_.dutyPercent().toInt()); }
    // As the display shows it, with the locale's decimal separator.
    QString frequency() const { return engine_.frequencyShown(); }

public slots:
    void On();
    void Off();
    void High();
    void Low();
    // 0 as "Del"; 1 to 500 as "Del" and the digits typed in "f [ms]" mode (1 runs as 2 at ON).
    void SetPeriodMs(uint ms);
    // 0 as "Del"; 1 to 99 as "Del" and the digits typed in "%" mode.
    void SetDutyPercent(uint percent);

private:
    // Types `value` in `mode` as the keypad would, then puts the mode buttons back as they were.
    void enter(EntryMode mode, uint value);

    BusContext& context_;
    WaveEngine& engine_;
};

} // namespace pulmark
