#pragma once

#include "FileCommands.h"
#include "SequenceEdit.h"
#include "SequenceEditor.h"
#include "SequenceText.h"

#include <functional>
#include <optional>

namespace vorlen {

// The sequence editor widget as the engine and the file buttons see it. The CR LF view of its text is built
// when a run asks for it (or beforehand, with a loaded file) and kept until the text changes, so a step
// costs a lookup and a key costs no conversion of the whole text.
class QtSequenceEditor final : public SequenceEditor, public SequenceDocument {
public:
    explicit QtSequenceEditor(SequenceEdit* edit);

    QString plainText() const override { return view().text(); }
    qsizetype sequenceLength() const override;
    void setSelection(qsizetype start, qsizetype length) override;
    void setEnabled(bool enabled) override;

    QString editorText() const override;
    quint64 revision() const override { return revision_; }
    void setEditorText(EditorText text, SequenceText sequence) override;
    void clear() override;
    void setModified(bool modified) override;

    // The text changed (typed, pasted, cleared or loaded).
    std::function<void()> onChange;

private:
    const SequenceText& view() const;

    SequenceEdit* edit_;
    mutable SequenceText view_;
    mutable bool stale_ = true;
    quint64 revision_ = 0;
    // The view of a text being handed over, taken when its change is reported.
    mutable std::optional<SequenceText> handedOver_;
};

} // namespace vorlen
