#pragma once

#include "InstrumentInfo.h"
#include "MemoryStatus.h"

#include <QDialog>

// The About window of an instrument's build for COM<comPort>: its icon, name, version, the maker's
// notice and two memory figures taken from `memory` once, here; showing it again shows the same
// figures. Not modal; "&OK" and the close box hide it. Throws std::invalid_argument for a port the
// instrument is not built for.
class AboutWindow : public QDialog {
public:
    AboutWindow(int comPort, const InstrumentInfo& instrument,
                const MemoryStatus& memory = readMemoryStatus(), QWidget* parent = nullptr);
};
