#pragma once

#include <QSize>
#include <QString>

// What an instrument tells the front panel about itself. Each instrument owns one, as a constexpr
// value beside its main window; the front panel builds the About and Help windows and the serial
// lines of a build from it. Texts are UTF-8.
struct InstrumentInfo {
    // The About window: its texts and the few places where its layout differs between instruments.
    struct About {
        const char* objectName;  // "Form2" or "Form3"
        const char* caption;     // "O Programie..."
        const char* versionLine; // Label2
        const char* notice;      // Label3: the maker's notice
        const char* freeCaption; // Label8: "Wolne:" or "Wolne"
        QSize clientSize;
        int bevelLeft = 8; // Bevel1 runs along y = 88 from bevelLeft to bevelRight
        int bevelRight = 345;
    };

    const char* name; // a build is "<name> COM<n>" in its About window
    About about;
    QSize helpClientSize;
    const char* windowIcon; // 32 x 32, in the title bar and the About window
    // Whether opening the serial port leaves DTR high (the generators; the meter opens no lines).
    bool dtrOnOpen = true;
};

// "<name> COM<n>". Throws std::invalid_argument for a port the instrument is not built for (one
// whose user guide the program's resources do not hold), as does the function below.
QString buildName(const InstrumentInfo& instrument, int comPort);
// The build's user guide, a Qt resource path: :/guides/<name in lower case>-com<n>.txt, there for
// each port the build makes a program for.
QString guidePath(const InstrumentInfo& instrument, int comPort);
