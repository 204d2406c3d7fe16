#include "QtSequenceEditor.h"

#include <QTextCursor>
#include <QTextDocument>

namespace vorlen {

QtSequenceEditor::QtSequenceEditor(QTextEdit* edit) : edit_(edit) {
    QObject::connect(edit_, &QTextEdit::textChanged, edit_, [this] {
        stale_ = true;
        if (onChange)
            onChange();
    });
}

const SequenceText& QtSequenceEditor::view() const {
    if (stale_) {
        // toPlainText has one character per cursor position, line breaks as '\n'.
        view_ = SequenceText(edit_->document()->toPlainText());
        stale_ = false;
    }
    return view_;
}

void QtSequenceEditor::setSelection(qsizetype start, qsizetype length) {
    const auto [first, last] = view().editorRange(start, length);
    QTextCursor cursor(edit_->document());
    cursor.setPosition(static_cast<int>(first));
    cursor.setPosition(static_cast<int>(last), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
}

void QtSequenceEditor::setEnabled(bool enabled) {
    edit_->setEnabled(enabled);
}

QString QtSequenceEditor::editorText() const {
    return edit_->document()->toPlainText();
}

void QtSequenceEditor::setEditorText(const QString& text) {
    edit_->setPlainText(text);
}

void QtSequenceEditor::clear() {
    edit_->clear();
}

void QtSequenceEditor::setModified(bool modified) {
    edit_->document()->setModified(modified);
}

} // namespace vorlen
