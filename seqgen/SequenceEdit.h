#pragma once

#include "EditorText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <vector>

namespace vorlen {

// The sequence editor: a plain-text box in a fixed-pitch font that wraps a line anywhere at the box's
// width. It lays out and paints only the rows in view, each from the line index of its EditorText,
// so a sequence of millions of characters, on one line or on many, costs no more to show, scroll,
// type into or highlight than a short one. Typing, the arrow and page keys, Home and End, the mouse,
// selecting with Shift and the clipboard keys work as in any text box.
class SequenceEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit SequenceEdit(QWidget* parent = nullptr);

    QString toPlainText() const { return text_.text(); }
    const EditorText& text() const { return text_; }
    // Replaces the whole text (CR LF and a lone CR become line breaks); the caret goes to the start.
    void setPlainText(const QString& text);
    // The same with a text whose index is built already: the one cheap step of a load.
    void setText(EditorText text);
    void clear() { setText(EditorText()); }
    // Inserts at the caret in place of the selection, as typed; false, and nothing changed, where the
    // text would grow beyond SequenceFile::maxCharacters.
    bool insertText(const QString& text);

    // The selection runs from the anchor to the caret.
    void setSelection(qsizetype anchor, qsizetype caret);
    qsizetype selectionStart() const { return std::min(anchor_, caret_); }
    qsizetype selectionEnd() const { return std::max(anchor_, caret_); }
    QString selectedText() const;

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

signals:
    // The text changed: typed, pasted, cut, replaced or cleared.
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A row of the wrapped text: its line and where its characters start and end.
    struct Row {
        qsizetype line;
        qsizetype start;
        qsizetype end;
    };

    void replaceSelection(QStringView with);
    void textReplaced();
    void layoutRows();
    qsizetype rowCount() const;
    Row row(qsizetype index) const;
    qsizetype rowOf(qsizetype position) const;
    qsizetype positionAt(QPoint viewportPoint) const;
    qsizetype visibleRows() const;
    void moveCaret(qsizetype position, bool keepAnchor);
    void ensureCaretVisible();
    void restartBlink();
    bool handleEditKey(QKeyEvent* event);
    bool handleMoveKey(QKeyEvent* event);

    EditorText text_;
    // The first row of each line; rows follow from the line lengths and the columns.
    std::vector<qsizetype> lineRows_{0};
    qsizetype columns_ = 1;
    qreal charWidth_ = 1;
    int rowHeight_ = 1;
    int ascent_ = 0;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool modified_ = false;
    bool caretShown_ = false;
    QBasicTimer blink_;
};

// Every key typed into a sequence of millions of characters gives the engine a fresh copy of it (its
// line breaks as CR LF). The C library would map each such block anew, and the first touch of every
// page of it faults, which costs more than the copy (a tenth of a second and more for 20 MB on a busy
// virtual machine). Called once at start, this keeps every block on the heap, where a freed one serves
// the next copy, and keeps freed memory up to 256 MB for the next.
void keepLargeTextsOnTheHeap();

} // namespace vorlen
