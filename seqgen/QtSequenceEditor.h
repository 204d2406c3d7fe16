#pragma once

#include "FileCommands.h"
#include "SequenceEdit.h"
#include "SequenceEditor.h"
#include "SequenceText.h"

#include <functional>
#include <optional>

namespace vorlen {

// The sequence editor widget as the engine and the file buttons see it. The CR LF view of its text is built
// once per change of the text and kept, so a step costs a lookup, not a conversion of the whole text.
class QtSequenceEditor final : public SequenceEditor, public SequenceDocument {
public:
    explicit QtSequenceEditor(SequenceEdit* edit);

    QString plainText() const override { return view().text(); }
    void setSelection(qsizetype start, qsizetype length) override;
    void setEnabled(bool enabled) override;

    QString editorText() const override;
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
    // The view of a text being handed over, taken when its change is reported.
    mutable std::optional<SequenceText> handedOver_;
};

} // namespace vorlen
