#pragma once

#include "MemoryStatus.h"

#include <QDialog>
#include <QSize>
#include <QString>

// What one deliverable's About window says and how large it is; the layout is the same everywhere.
struct AboutTexts {
    QString formName;    // object name of the window: "Form2" or "Form3"
    QString caption;     // "O Programie..."
    QString nameLine;    // Label1: "Vorlen COM1"
    QString versionLine; // Label2
    QString notice;      // Label3: the maker's notice
    QString freeCaption; // Label8: "Wolne:" or "Wolne"
    QSize clientSize;
    int bevelLeft = 8; // Bevel1 runs along y = 88 from bevelLeft to bevelRight
    int bevelRight = 345;
    QString iconPath; // the instrument's 32 x 32 window icon, shown as Image1
};

// The About window: name, version, the maker's notice and two memory figures taken from `memory`
// once, here; showing it again shows the same figures. Not modal; "&OK" and the close box hide it.
class AboutWindow : public QDialog {
public:
    AboutWindow(const AboutTexts& texts, const MemoryStatus& memory, QWidget* parent = nullptr);
};
