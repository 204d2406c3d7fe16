#pragma once

#include "BusContext.h"
#include "MeterEngine.h"

#include <QDBusAbstractAdaptor>
#include <QString>

namespace brenlo {

// The frequency meter on the session bus, interface <prefix>.Brenlo: Start and Stop as on the
// toolbar, the two rows as the display shows them, and every second tick as the Reading signal.
class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(QString Hz READ hz)
    Q_PROPERTY(QString Ms READ ms)

public:
    // Lives as a child of `context`; the engine outlives it, and its second ticks come here.
    BusAdaptor(BusContext& context, MeterEngine& engine);
    ~BusAdaptor() override;

    bool running() const { return engine_.measuring(); }
    QString port() const { return context_.portState(); }
    // The digits each row shows: "0" and nothing (a blank row) until the first second tick.
    const QString& hz() const { return hz_; }
    const QString& ms() const { return ms_; }

public slots:
    void Start();
    void Stop();

signals:
    // A second tick wrote both rows: the rising edges counted in that second, and the rows.
    void Reading(uint edges, const QString& hz, const QString& ms);

private:
    void secondTick();

    const BusContext& context_;
    MeterEngine& engine_;
    QString hz_{QStringLiteral("0")};
    QString ms_;
};

} // namespace brenlo
