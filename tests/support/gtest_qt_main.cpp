/*
 * Runs the tests inside a QApplication, offscreen unless the environment names a platform; that
 * choice comes first because QApplication reads it when constructed.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "PanelWidgets.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    installFontSubstitutions();
    return RUN_ALL_TESTS();
}
