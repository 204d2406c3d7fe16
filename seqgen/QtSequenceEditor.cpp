#include "QtSequenceEditor.h"

namespace vorlen {

QtSequenceEditor::QtSequenceEditor(SequenceEdit* edit) : edit_(edit) {
    QObject::connect(edit_, &SequenceEdit::textChanged, edit_, [this] {
        stale_ = true;
        ++revision_;
        if (onChange)
            onChange();
    });
}

const SequenceText& QtSequenceEditor::view() const {
    if (stale_) {
        view_ = handedOver_ ? std::move(*handedOver_) : SequenceText(edit_->toPlainText());
        handedOver_.reset();
        stale_ = false;
    }
    return view_;
}

qsizetype QtSequenceEditor::sequenceLength() const {
    // Each of the editor's line breaks is the two characters CR LF in the sequence.
    const EditorText& text = edit_->text();
    return text.size() + text.lineCount() - 1;
}

void QtSequenceEditor::setSelection(qsizetype start, qsizetype length) {
    const auto [first, last] = view().editorRange(start, length);
    edit_->setSelection(first, last);
}

void QtSequenceEditor::setEnabled(bool enabled) {
    edit_->setEnabled(enabled);
}

QString QtSequenceEditor::editorText() const {
    return edit_->toPlainText();
}

void QtSequenceEditor::setEditorText(EditorText text, SequenceText sequence) {
    handedOver_ = std::move(sequence);
    edit_->setText(std::move(text));
    // Whether or not a listener asked for it while the change was reported, it is the new text's view.
    if (handedOver_) {
        view_ = std::move(*handedOver_);
        handedOver_.reset();
        stale_ = false;
    }
}

void QtSequenceEditor::clear() {
    edit_->clear();
}

void QtSequenceEditor::setModified(bool modified) {
    edit_->setModified(modified);
}

} // namespace vorlen
