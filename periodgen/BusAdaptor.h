#pragma once

#include "GeneratorAdaptor.h"
#include "PeriodModel.h"

#include <QString>

namespace lunnick {

// The long-period generator on the session bus, interface <prefix>.Lunnick: the generator's calls
// (ON/OFF, the high and low buttons) and the same engine calls as the keypad and the unit buttons.
// While it runs, what the window locks is refused with <prefix>.Error.Running. A view of the model
// beside the window.
class BusAdaptor : public GeneratorAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint Period READ period)
    Q_PROPERTY(QString Unit READ unit)

public:
    // Lives as a child of `context`; the model outlives it.
    BusAdaptor(BusContext& context, PeriodModel& model);

    QString port() const { return context().portState(); }
    uint period() const { return static_cast<uint>(engine_.entry().toInt()); }
    QString unit() const;

public slots:
    // 0 as "Del"; 1 to 9999 as "Del" and the digits typed.
    void SetPeriod(uint value);
    void SetUnit(const QString& unit); // "s" or "min"

private:
    PeriodEngine& engine_;
};

} // namespace lunnick
