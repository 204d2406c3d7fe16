#include "QtSequenceEditor.h"

namespace vorlen {

QtSequenceEditor::QtSequenceEditor(SequenceEdit* edit) : edit_(edit) {
    QObject::connect(edit_, &SequenceEdit::textChanged, edit_, [this] {
        stale_ = true;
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
    handedOver_.reset();
}

void QtSequenceEditor::clear() {
    edit_->clear();
}

void QtSequenceEditor::setModified(bool modified) {
    edit_->setModified(modified);
}

} // namespace vorlen
