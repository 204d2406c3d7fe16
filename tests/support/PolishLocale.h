#pragma once

#include <QLocale>

// The program's default locale set to Polish for the fixture's life, so that numbers are written
// with the user's decimal separator, a comma. Made before the instrument it applies to.
struct PolishLocale {
    PolishLocale() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    ~PolishLocale() { QLocale::setDefault(previous); }
    QLocale previous;
};
