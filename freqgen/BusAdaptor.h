#pragma once

#include "GeneratorAdaptor.h"
#include "WaveModel.h"

#include <QString>

namespace pulmark {

// The square-wave generator on the session bus, interface <prefix>.Pulmark: the generator's calls
// (ON/OFF, the high and low buttons) and the same engine calls as the keypad in its two entry modes.
// While the wave runs, what the window locks is refused with <prefix>.Error.Running. A view of the
// model beside the window.
class BusAdaptor : public GeneratorAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint PeriodMs READ periodMs)
    Q_PROPERTY(uint DutyPercent READ dutyPercent)
    Q_PROPERTY(QString Frequency READ frequency)

public:
    // Lives as a child of `context`; the model outlives it.
    BusAdaptor(BusContext& context, WaveModel& model);

    QString port() const { return context().portState(); }
    uint periodMs() const { return static_cast<uint>(engine_.periodMs().toInt()); }
    uint dutyPercent() const { return static_cast<uint>(engine_.dutyPercent().toInt()); }
    // As the display shows it, with the locale's decimal separator.
    QString frequency() const { return engine_.frequencyShown(); }

public slots:
    // 0 as "Del"; 1 to 500 as "Del" and the digits typed in "f [ms]" mode (1 runs as 2 at ON).
    void SetPeriodMs(uint ms);
    // 0 as "Del"; 1 to 99 as "Del" and the digits typed in "%" mode.
    void SetDutyPercent(uint percent);

private:
    // Types `value` in `mode` as the keypad would, then puts the mode buttons back as they were.
    void enter(EntryMode mode, uint value);

    WaveEngine& engine_;
};

} // namespace pulmark
