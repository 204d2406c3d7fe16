#include "SequenceEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <malloc.h>

namespace vorlen {

namespace {

// Space around the text, as a rich-text box keeps it.
constexpr int kMargin = 4;

bool typable(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c == u'\t'; });
}

} // namespace

SequenceEdit::SequenceEdit(SequenceDocument& document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    layoutRows();
    connect(&document_, &SequenceDocument::textChanged, this, &SequenceEdit::textReplaced);
    connect(&document_, &SequenceDocument::selectionChanged, this, &SequenceEdit::selectionMoved);
}

void SequenceEdit::textReplaced() {
    layoutRows();
    selectionMoved();
}

void SequenceEdit::selectionMoved() {
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

void SequenceEdit::layoutRows() {
    const QFontMetricsF metrics(font());
    charWidth_ = std::max<qreal>(metrics.horizontalAdvance(u'0'), 1);
    rowHeight_ = std::max(qCeil(metrics.ascent() + metrics.descent()), 1);
    ascent_ = qRound(metrics.ascent());
    columns_ =
        std::max<qsizetype>(1, static_cast<qsizetype>((viewport()->width() - 2 * kMargin) / charWidth_));
    const qsizetype lines = text().lineCount();
    lineRows_.resize(static_cast<std::size_t>(lines) + 1);
    qsizetype rows = 0;
    for (qsizetype line = 0; line < lines; ++line) {
        lineRows_[static_cast<std::size_t>(line)] = rows;
        const qsizetype length = text().lineEnd(line) - text().lineStart(line);
        rows += std::max<qsizetype>(1, (length + columns_ - 1) / columns_);
    }
    lineRows_.back() = rows;
    QScrollBar* bar = verticalScrollBar();
    const qsizetype page = visibleRows();
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(rows - page, 0), INT_MAX)));
    bar->setPageStep(static_cast<int>(page));
}

qsizetype SequenceEdit::rowCount() const {
    return lineRows_.back();
}

qsizetype SequenceEdit::visibleRows() const {
    return std::max<qsizetype>(1, (viewport()->height() - 2 * kMargin) / rowHeight_);
}

SequenceEdit::Row SequenceEdit::row(qsizetype index) const {
    const qsizetype line =
        std::upper_bound(lineRows_.begin(), lineRows_.end() - 1, index) - lineRows_.begin() - 1;
    const qsizetype start =
        text().lineStart(line) + (index - lineRows_[static_cast<std::size_t>(line)]) * columns_;
    return {line, start, std::min(start + columns_, text().lineEnd(line))};
}

qsizetype SequenceEdit::rowOf(qsizetype position) const {
    const qsizetype line = text().lineOf(position);
    const auto first = lineRows_[static_cast<std::size_t>(line)];
    const auto last = lineRows_[static_cast<std::size_t>(line) + 1] - 1;
    // The end of a full row that ends its line stays on that row.
    return std::min(first + (position - text().lineStart(line)) / columns_, last);
}

qsizetype SequenceEdit::positionAt(QPoint point) const {
    const qsizetype index = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (point.y() - kMargin) / rowHeight_, 0, rowCount() - 1);
    const Row r = row(index);
    const auto column = static_cast<qsizetype>(std::lround((point.x() - kMargin) / charWidth_));
    return r.start + std::clamp<qsizetype>(column, 0, r.end - r.start);
}

void SequenceEdit::moveCaret(qsizetype position, bool keepAnchor) {
    document_.setSelection(keepAnchor ? document_.anchor() : position, position);
}

void SequenceEdit::ensureCaretVisible() {
    QScrollBar* bar = verticalScrollBar();
    const qsizetype caretRow = rowOf(document_.caret());
    if (caretRow < bar->value())
        bar->setValue(static_cast<int>(caretRow));
    else if (caretRow >= bar->value() + visibleRows())
        bar->setValue(static_cast<int>(caretRow - visibleRows() + 1));
}

void SequenceEdit::restartBlink() {
    caretShown_ = hasFocus() && isEnabled();
    const int flash = QApplication::cursorFlashTime();
    if (caretShown_ && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void SequenceEdit::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& colours = palette();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = std::min(rowCount(), first + visibleRows() + 1);
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    const auto x = [this](qsizetype column) { return kMargin + static_cast<qreal>(column) * charWidth_; };
    for (qsizetype index = first; index < last; ++index) {
        const Row r = row(index);
        const int top = kMargin + static_cast<int>(index - first) * rowHeight_;
        // A selected line break shows as one selected cell after its line.
        const bool breakSelected = r.end == text().lineEnd(r.line) && r.line + 1 < text().lineCount() &&
                                   selStart <= r.end && r.end < selEnd;
        const qsizetype from = std::clamp(selStart, r.start, r.end) - r.start;
        const qsizetype to = std::clamp(selEnd, r.start, r.end) - r.start + (breakSelected ? 1 : 0);
        const QStringView chars = QStringView(text().text()).mid(r.start, r.end - r.start);
        const auto draw = [&](qsizetype begin, qsizetype end, QPalette::ColorRole role) {
            if (begin >= end || begin >= chars.size())
                return;
            painter.setPen(colours.color(role));
            painter.drawText(QPointF(x(begin), top + ascent_),
                             chars.mid(begin, std::min(end, chars.size()) - begin).toString());
        };
        if (from < to) {
            // Whole pixels covering the cells, as the platform's text boxes fill a selection.
            const int left = qFloor(x(from));
            painter.fillRect(QRect(left, top, qCeil(x(to)) - left, rowHeight_),
                             colours.color(QPalette::Highlight));
            draw(0, from, QPalette::Text);
            draw(from, to, QPalette::HighlightedText);
            draw(to, chars.size(), QPalette::Text);
        } else {
            draw(0, chars.size(), QPalette::Text);
        }
    }
    if (caretShown_) {
        const qsizetype caretRow = rowOf(document_.caret());
        if (caretRow >= first && caretRow < last) {
            const int top = kMargin + static_cast<int>(caretRow - first) * rowHeight_;
            const qreal left = x(document_.caret() - row(caretRow).start);
            painter.fillRect(QRectF(left, top, 1, rowHeight_), colours.color(QPalette::Text));
        }
    }
}

void SequenceEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void SequenceEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layoutRows();
    if (event->type() == QEvent::EnabledChange)
        restartBlink();
    viewport()->update();
}

void SequenceEdit::scrollContentsBy(int, int) {
    viewport()->update();
}

void SequenceEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void SequenceEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    restartBlink();
    viewport()->update();
}

void SequenceEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

void SequenceEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    moveCaret(positionAt(event->position().toPoint()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void SequenceEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton))
        moveCaret(positionAt(event->position().toPoint()), true);
}

void SequenceEdit::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SequenceEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        document_.insertText(event->commitString());
    event->accept();
}

QVariant SequenceEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const qsizetype caretRow = rowOf(document_.caret());
        const int top = kMargin + static_cast<int>(caretRow - verticalScrollBar()->value()) * rowHeight_;
        const auto left = static_cast<int>(
            kMargin + static_cast<qreal>(document_.caret() - row(caretRow).start) * charWidth_);
        return QRect(left, top, 1, rowHeight_);
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void SequenceEdit::keyPressEvent(QKeyEvent* event) {
    if (handleMoveKey(event) || handleEditKey(event))
        return event->accept();
    QAbstractScrollArea::keyPressEvent(event);
}

bool SequenceEdit::handleMoveKey(QKeyEvent* event) {
    const qsizetype caretRow = rowOf(document_.caret());
    const Row here = row(caretRow);
    const auto rowMove = [&](qsizetype rows) {
        const qsizetype target = std::clamp<qsizetype>(caretRow + rows, 0, rowCount() - 1);
        if (target == caretRow)
            return rows < 0 ? here.start : here.end;
        const Row there = row(target);
        return std::min(there.start + (document_.caret() - here.start), there.end);
    };
    const qsizetype page = visibleRows();
    // The end of a row its line goes on from is before its last character: the position after it is
    // the start of the next row.
    const qsizetype rowEnd = here.end < text().lineEnd(here.line) ? here.end - 1 : here.end;
    struct Move {
        QKeySequence::StandardKey plain;
        QKeySequence::StandardKey select;
        qsizetype to;
    };
    const bool collapse = document_.anchor() != document_.caret();
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         collapse ? selectionEnd() : std::min(document_.caret() + 1, text().size())},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         collapse ? selectionStart() : std::max<qsizetype>(document_.caret() - 1, 0)},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, rowMove(1)},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, rowMove(-1)},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, rowMove(page)},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, rowMove(-page)},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, here.start},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, rowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, 0},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, text().size()},
    };
    for (const Move& move : moves) {
        if (event->matches(move.plain)) {
            moveCaret(move.to, false);
            return true;
        }
        if (event->matches(move.select)) {
            // A selection grows from where the caret is, character by character.
            const qsizetype to = move.plain == QKeySequence::MoveToNextChar
                                     ? std::min(document_.caret() + 1, text().size())
                                 : move.plain == QKeySequence::MoveToPreviousChar
                                     ? std::max<qsizetype>(document_.caret() - 1, 0)
                                     : move.to;
            moveCaret(to, true);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        document_.setSelection(0, text().size());
        return true;
    }
    return false;
}

bool SequenceEdit::handleEditKey(QKeyEvent* event) {
    const qsizetype caret = document_.caret();
    const bool selected = document_.anchor() != caret;
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (selected)
            QGuiApplication::clipboard()->setText(selectedText());
        if (selected && event->matches(QKeySequence::Cut))
            document_.replaceSelection({});
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        document_.insertText(QGuiApplication::clipboard()->text());
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete)) {
        if (!selected) {
            const bool back = event->key() == Qt::Key_Backspace;
            if ((back && caret == 0) || (!back && caret == text().size()))
                return true;
            document_.setSelection(back ? caret - 1 : caret + 1, caret);
        }
        document_.replaceSelection({});
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        document_.insertText(QStringLiteral("\n"));
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Ctrl+Alt is AltGr on some keyboards: it types.
    const bool command =
        modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier || modifiers == Qt::MetaModifier;
    if (!command && typable(event->text())) {
        document_.insertText(event->text());
        return true;
    }
    return false;
}

void keepLargeTextsOnTheHeap() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace vorlen
