#pragma once

#include "AboutWindow.h"
#include "HelpWindow.h"
#include "MemoryStatus.h"

#include <QSize>
#include <QString>

// The About and Help windows of every deliverable, under the class names each instrument gives them.
// main.cpp creates them hidden right after the main window (About first, then Help) and the toolbar
// shows them with showAndRaise(). Their pictures and guides come from the panel_resources library.

enum class Instrument { Vorlen, Pulmark, Lunnick, Brenlo };

// The texts of a deliverable's About window. Throws std::invalid_argument for a port the instrument
// is not built for (Lunnick has COM1 only).
AboutTexts aboutTexts(Instrument instrument, int port);
// ":/guides/<instrument>-com<port>.txt", with the same check.
QString guidePath(Instrument instrument, int port);
QSize helpClientSize(Instrument instrument);

template <Instrument I> class InstrumentAbout : public AboutWindow {
public:
    explicit InstrumentAbout(int port, QWidget* parent = nullptr,
                             const MemoryStatus& memory = readMemoryStatus())
        : AboutWindow(aboutTexts(I, port), memory, parent) {}
};

template <Instrument I> class InstrumentHelp : public HelpWindow {
public:
    explicit InstrumentHelp(int port, QWidget* parent = nullptr)
        : HelpWindow(loadGuide(guidePath(I, port)), helpClientSize(I), parent) {}
};

namespace vorlen {
using TForm2 = InstrumentAbout<Instrument::Vorlen>;
using TForm4 = InstrumentHelp<Instrument::Vorlen>;
} // namespace vorlen

namespace pulmark {
using TForm3 = InstrumentAbout<Instrument::Pulmark>;
using TForm4 = InstrumentHelp<Instrument::Pulmark>;
} // namespace pulmark

namespace lunnick {
using TForm3 = InstrumentAbout<Instrument::Lunnick>;
using TForm4 = InstrumentHelp<Instrument::Lunnick>;
} // namespace lunnick

namespace brenlo {
using TForm3 = InstrumentAbout<Instrument::Brenlo>;
using TForm4 = InstrumentHelp<Instrument::Brenlo>;
} // namespace brenlo
