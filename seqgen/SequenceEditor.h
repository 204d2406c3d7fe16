#pragma once

#include <QString>

namespace vorlen {

// The sequence editor as the run engine sees it. The engine reads the whole text only when a run
// starts (the editor is locked while a run is on), never once per step; a change of the text costs
// it the length alone, so a key typed into a sequence of megabytes costs what the key changed.
class SequenceEditor {
public:
    virtual ~SequenceEditor() = default;
    // The whole plain text, every line break written as the two characters CR LF.
    virtual QString plainText() const = 0;
    // plainText().size(), without building the text.
    virtual qsizetype sequenceLength() const = 0;
    // Highlights `length` characters from `start`, counted in plainText(); a range reaching past the
    // end is cut there, so selecting at the end highlights nothing.
    virtual void setSelection(qsizetype start, qsizetype length) = 0;
};

} // namespace vorlen
