#pragma once

#include "DocumentEditor.h"
#include "FileCommands.h"
#include "LinePlayer.h"
#include "Seams.h"
#include "SequenceDocument.h"
#include "SequenceEngine.h"
#include "ShownField.h"

namespace vorlen {

// The sequence generator itself, as main builds it: what each cell of the t=, l= and s= rows shows,
// the sequence document, the engine that plays it and the file commands that load and save it. The
// main window and the bus adaptor are two views of it, built beside each other; the engine knows
// neither. The rows start blank, as the display's picture does, until start-up writes them.
struct SequenceModel {
    SequenceModel(SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player)
        : engine(lines, clock, timers, player, periodField, lengthField, stepField, editor) {
        QObject::connect(&document, &SequenceDocument::textChanged, &engine, &SequenceEngine::sequenceChanged,
                         Qt::DirectConnection);
    }

    ShownField periodField{8};
    ShownField lengthField{7};
    ShownField stepField{7};
    SequenceDocument document;
    DocumentEditor editor{document};
    SequenceEngine engine;
    FileCommands files{document};
};

} // namespace vorlen
