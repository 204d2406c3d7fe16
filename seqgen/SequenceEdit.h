#pragma once

#include "EditorText.h"
#include "SequenceDocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <vector>

namespace vorlen {

// The sequence editor: a plain-text box in a fixed-pitch font that wraps a line anywhere at the box's
// width. It is a view of a SequenceDocument, which holds the text and the selection: every edit goes
// through the document, and whatever changes the document shows here. It lays out and paints only the
// rows in view, each from the line index of the document's EditorText, so a sequence of millions of
// characters, on one line or on many, costs no more to show, scroll, type into or highlight than a
// short one. Typing, the arrow and page keys, Home and End, the mouse, selecting with Shift and the
// clipboard keys work as in any text box.
class SequenceEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // `document` outlives the widget.
    explicit SequenceEdit(SequenceDocument& document, QWidget* parent = nullptr);

    // The document's, as a text box offers them.
    QString toPlainText() const { return document_.toPlainText(); }
    const EditorText& text() const { return document_.text(); }
    void setPlainText(const QString& text) { document_.setPlainText(text); }
    void clear() { document_.clear(); }
    void setSelection(qsizetype anchor, qsizetype caret) { document_.setSelection(anchor, caret); }
    qsizetype selectionStart() const { return document_.selectionStart(); }
    qsizetype selectionEnd() const { return document_.selectionEnd(); }
    QString selectedText() const { return document_.selectedText(); }
    bool isModified() const { return document_.isModified(); }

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

    void textReplaced();
    void selectionMoved();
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

    SequenceDocument& document_;
    // The first row of each line; rows follow from the line lengths and the columns.
    std::vector<qsizetype> lineRows_{0};
    qsizetype columns_ = 1;
    qreal charWidth_ = 1;
    int rowHeight_ = 1;
    int ascent_ = 0;
    bool caretShown_ = false;
    QBasicTimer blink_;
};

// A sequence of millions of characters lives in blocks of tens of megabytes: the text a load builds,
// with its room to type into, and the CR LF copy that each run's start makes of it. The C library
// would map each such block anew, and the first touch of every page of it faults, which costs more
// than filling it (a tenth of a second and more for 20 MB on a busy virtual machine). Called once at
// start, this keeps every block on the heap, where a freed one serves the next, and keeps freed memory
// up to 256 MB for the next.
void keepLargeTextsOnTheHeap();

} // namespace vorlen
