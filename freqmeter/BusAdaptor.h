#pragma once

#include "BusContext.h"
#include "MeterModel.h"

#include <QDBusAbstractAdaptor>
#include <QString>

namespace brenlo {

// The frequency meter on the session bus, interface <prefix>.Brenlo: Start and Stop as on the
// toolbar, the two rows as the display shows them and whether the meter saw their second whole, and
// every second tick as the Reading signal. A view of the model beside the window.
class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(QString Hz READ hz)
    Q_PROPERTY(QString Ms READ ms)
    Q_PROPERTY(bool Certain READ certain)

public:
    // Lives as a child of `context`; the model outlives it, and its second ticks come here.
    BusAdaptor(BusContext& context, MeterModel& model);

    bool running() const { return model_.engine.measuring(); }
    QString port() const { return context_.portState(); }
    // The digits each row shows: "0" and nothing (a blank row) until the first second tick.
    QString hz() const { return model_.frequencyRow.trimmed(); }
    QString ms() const { return model_.periodRow.trimmed(); }
    // Whether the meter saw the second of the rows whole; false when edges may have been missed.
    bool certain() const { return model_.engine.secondCertain(); }

public slots:
    void Start();
    void Stop();

signals:
    // A second tick wrote both rows: the rising edges counted in that second, and the rows.
    void Reading(uint edges, const QString& hz, const QString& ms);

private:
    void secondTicked();

    const BusContext& context_;
    MeterModel& model_;
};

} // namespace brenlo
