#include "DocumentEditor.h"

namespace vorlen {

qsizetype DocumentEditor::sequenceLength() const {
    // Each of the editor's line breaks is the two characters CR LF in the sequence.
    const EditorText& text = document_.text();
    return text.size() + text.lineCount() - 1;
}

void DocumentEditor::setSelection(qsizetype start, qsizetype length) {
    const auto [first, last] = document_.sequence().editorRange(start, length);
    document_.setSelection(first, last);
}

} // namespace vorlen
