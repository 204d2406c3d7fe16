#pragma once

#include "SequenceDocument.h"
#include "SequenceEditor.h"

namespace vorlen {

// The sequence document as the run engine sees it: the text with CR LF line breaks, and the highlight
// set on the editor's characters that show the step being played.
class DocumentEditor final : public SequenceEditor {
public:
    explicit DocumentEditor(SequenceDocument& document) : document_(document) {}

    QString plainText() const override { return document_.sequence().text(); }
    qsizetype sequenceLength() const override;
    void setSelection(qsizetype start, qsizetype length) override;

private:
    SequenceDocument& document_;
};

} // namespace vorlen
