#pragma once

#include "PortStatus.h"

#include <QLabel>

// A strip under the window's layout that tells why the port cannot be used, shown only then: the
// fixed-size window grows by the strip's height and shrinks back once the port is usable again, so a
// usable port leaves every pixel of the window where it was laid out.
class PortNotice : public QLabel {
    Q_OBJECT
public:
    // Call once the window has its fixed size.
    PortNotice(QWidget* window, const PortStatus& status, PortUse use);

private:
    void follow();

    const PortStatus& status_;
    PortUse use_;
    QSize laidOut_;
};
