#pragma once

#include "EditorText.h"
#include "SequenceText.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>

namespace vorlen {

// The sequence being edited, as the generator keeps it: the editor's text ('\n' line breaks), the
// selection from its anchor to its caret (which a run's highlight sets too) and the modified flag.
// The editor widget is a view of it, as are the run engine and the bus: whatever one changes, the
// others see. An edit costs what it changed; the text as a run reads it (CR LF line breaks) is built
// only when asked for, or handed over with a loaded text, and kept until the text changes.
class SequenceDocument : public QObject {
    Q_OBJECT
public:
    const EditorText& text() const { return text_; }
    // The text shared, never copied.
    QString toPlainText() const { return text_.text(); }
    // Changes whenever the text does: whoever keeps a view of the text compares this, not a copy that
    // the next key would have to detach.
    quint64 revision() const { return revision_; }
    // The text as a run reads it, every line break as CR LF.
    const SequenceText& sequence() const;

    // Replaces the whole text (CR LF and a lone CR become line breaks); the caret goes to the start
    // and the text counts as unmodified.
    void setPlainText(const QString& text);
    // The same with a text whose index is built already: the one cheap step of a load. `sequence`,
    // when given, is the same text as a run reads it (SequenceText(text.text())), built beforehand.
    void setText(EditorText text, std::optional<SequenceText> sequence = std::nullopt);
    void clear() { setText(EditorText()); }
    // Inserts at the caret in place of the selection, as typed; false, and nothing changed, where the
    // text would grow beyond SequenceFile::maxCharacters.
    bool insertText(const QString& text);
    // Replaces the selection by `with` ('\n' line breaks only); the caret ends after it.
    void replaceSelection(QStringView with);

    // The selection runs from the anchor to the caret, each cut to the text.
    void setSelection(qsizetype anchor, qsizetype caret);
    qsizetype anchor() const { return anchor_; }
    qsizetype caret() const { return caret_; }
    qsizetype selectionStart() const { return std::min(anchor_, caret_); }
    qsizetype selectionEnd() const { return std::max(anchor_, caret_); }
    QString selectedText() const;

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

signals:
    // The text changed: typed, pasted, cut, replaced or cleared. The selection may have moved with it.
    void textChanged();
    // The selection moved, the text unchanged.
    void selectionChanged();

private:
    // `sequence`: the new text as a run reads it, where it was built beforehand.
    void textReplaced(std::optional<SequenceText> sequence = std::nullopt);

    EditorText text_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool modified_ = false;
    quint64 revision_ = 0;
    mutable SequenceText sequence_;
    mutable bool sequenceStale_ = false;
};

} // namespace vorlen
