#include "SequenceDocument.h"

#include "SequenceFile.h"

namespace vorlen {

const SequenceText& SequenceDocument::sequence() const {
    if (sequenceStale_) {
        sequence_ = SequenceText(QStringView(text_.text()));
        sequenceStale_ = false;
    }
    return sequence_;
}

void SequenceDocument::setPlainText(const QString& text) {
    setText(EditorText(toEditorLineBreaks(text)));
}

void SequenceDocument::setText(EditorText text, std::optional<SequenceText> sequence) {
    text_ = std::move(text);
    anchor_ = caret_ = 0;
    modified_ = false;
    textReplaced(std::move(sequence));
}

bool SequenceDocument::insertText(const QString& text) {
    // A NUL is dropped, as no file or script could carry it back.
    QString lines = toEditorLineBreaks(text);
    lines.remove(QChar(0));
    if (text_.size() - (selectionEnd() - selectionStart()) + lines.size() > SequenceFile::maxCharacters)
        return false;
    replaceSelection(lines);
    return true;
}

void SequenceDocument::replaceSelection(QStringView with) {
    const qsizetype start = selectionStart();
    text_.replace(start, selectionEnd() - start, with);
    anchor_ = caret_ = start + with.size();
    modified_ = true;
    textReplaced();
}

void SequenceDocument::textReplaced(std::optional<SequenceText> sequence) {
    ++revision_;
    // Whoever listens to the change may ask for the run's text already.
    sequenceStale_ = !sequence;
    if (sequence)
        sequence_ = std::move(*sequence);
    emit textChanged();
}

void SequenceDocument::setSelection(qsizetype anchor, qsizetype caret) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
    caret_ = std::clamp<qsizetype>(caret, 0, text_.size());
    emit selectionChanged();
}

QString SequenceDocument::selectedText() const {
    return text_.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

} // namespace vorlen
