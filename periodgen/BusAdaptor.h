#pragma once

#include "BusContext.h"
#include "PeriodEngine.h"

#include <QDBusAbstractAdaptor>
#include <QString>

namespace lunnick {

// The long-period generator on the session bus, interface <prefix>.Lunnick: the same engine calls
// as the keypad, the unit buttons, the high and low buttons and ON/OFF. While it runs, what the
// window locks is refused with <prefix>.Error.Running.
class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint Period READ period)
    Q_PROPERTY(QString Unit READ unit)

public:
    // Lives as a child of `context`; the engine outlives it.
    BusAdaptor(BusContext& context, PeriodEngine& engine);

    bool running() const { return engine_.running(); }
    QString port() const { return context_.portState(); }
    uint period() const { return static_cast<uint>(engine_.entry().toInt()); }
    QString unit() const;

public slots:
    void On();
    void Off();
    void High();
    void Low();
    // 0 as "Del"; 1 to 9999 as "Del" and the digits typed.
    void SetPeriod(uint value);
    void SetUnit(const QString& unit); // "s" or "min"

private:
    BusContext& context_;
    PeriodEngine& engine_;
};

} // namespace lunnick
