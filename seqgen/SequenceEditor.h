#pragma once

#include <QString>

namespace vorlen {

// The sequence editor as the run engine sees it. The engine reads the text only when the editor
// reports a change (the editor is disabled while a run is on), never once per step.
class SequenceEditor {
public:
    virtual ~SequenceEditor() = default;
    // The whole plain text, every line break written as the two characters CR LF.
    virtual QString plainText() const = 0;
    // Highlights `length` characters from `start`, counted in plainText(); a range reaching past the
    // end is cut there, so selecting at the end highlights nothing.
    virtual void setSelection(qsizetype start, qsizetype length) = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace vorlen
