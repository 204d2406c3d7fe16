#pragma once

#include "FileCommands.h"
#include "SequenceEditor.h"
#include "SequenceText.h"

#include <QTextEdit>
#include <functional>

namespace vorlen {

// The sequence editor widget as the engine and the file buttons see it. The CR LF view of its text is built
// once per change of the text and kept, so a step costs a lookup, not a conversion of the whole text.
class QtSequenceEditor final : public SequenceEditor, public SequenceDocument {
public:
    explicit QtSequenceEditor(QTextEdit* edit);

    QString plainText() const override { return view().text(); }
    void setSelection(qsizetype start, qsizetype length) override;
    void setEnabled(bool enabled) override;

    QString editorText() const override;
    void setEditorText(const QString& text) override;
    void clear() override;
    void setModified(bool modified) override;

    // The text changed (typed, pasted, cleared or loaded).
    std::function<void()> onChange;

private:
    const SequenceText& view() const;

    QTextEdit* edit_;
    mutable SequenceText view_;
    mutable bool stale_ = true;
};

} // namespace vorlen
