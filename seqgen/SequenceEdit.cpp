#include "SequenceEdit.h"

#include "SequenceFile.h"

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

SequenceEdit::SequenceEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    layoutRows();
}

void SequenceEdit::setPlainText(const QString& text) {
    setText(EditorText(toEditorLineBreaks(text)));
}

void SequenceEdit::setText(EditorText text) {
    text_ = std::move(text);
    anchor_ = caret_ = 0;
    modified_ = false;
    textReplaced();
}

bool SequenceEdit::insertText(const QString& text) {
    const QString lines = toEditorLineBreaks(text);
    if (text_.size() - (selectionEnd() - selectionStart()) + lines.size() > SequenceFile::maxCharacters)
        return false;
    replaceSelection(lines);
    return true;
}

void SequenceEdit::replaceSelection(QStringView with) {
    const qsizetype start = selectionStart();
    text_.replace(start, selectionEnd() - start, with);
    anchor_ = caret_ = start + with.size();
    modified_ = true;
    textReplaced();
}

void SequenceEdit::textReplaced() {
    layoutRows();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit textChanged();
}

void SequenceEdit::setSelection(qsizetype anchor, qsizetype caret) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
    caret_ = std::clamp<qsizetype>(caret, 0, text_.size());
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

QString SequenceEdit::selectedText() const {
    return text_.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

void SequenceEdit::layoutRows() {
    const QFontMetricsF metrics(font());
    charWidth_ = std::max<qreal>(metrics.horizontalAdvance(u'0'), 1);
    rowHeight_ = std::max(qCeil(metrics.ascent() + metrics.descent()), 1);
    ascent_ = qRound(metrics.ascent());
    columns_ =
        std::max<qsizetype>(1, static_cast<qsizetype>((viewport()->width() - 2 * kMargin) / charWidth_));
    const qsizetype lines = text_.lineCount();
    lineRows_.resize(static_cast<std::size_t>(lines) + 1);
    qsizetype rows = 0;
    for (qsizetype line = 0; line < lines; ++line) {
        lineRows_[static_cast<std::size_t>(line)] = rows;
        const qsizetype length = text_.lineEnd(line) - text_.lineStart(line);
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
        text_.lineStart(line) + (index - lineRows_[static_cast<std::size_t>(line)]) * columns_;
    return {line, start, std::min(start + columns_, text_.lineEnd(line))};
}

qsizetype SequenceEdit::rowOf(qsizetype position) const {
    const qsizetype line = text_.lineOf(position);
    const auto first = lineRows_[static_cast<std::size_t>(line)];
    const auto last = lineRows_[static_cast<std::size_t>(line) + 1] - 1;
    // The end of a full row that ends its line stays on that row.
    return std::min(first + (position - text_.lineStart(line)) / columns_, last);
}

qsizetype SequenceEdit::positionAt(QPoint point) const {
    const qsizetype index = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (point.y() - kMargin) / rowHeight_, 0, rowCount() - 1);
    const Row r = row(index);
    const auto column = static_cast<qsizetype>(std::lround((point.x() - kMargin) / charWidth_));
    return r.start + std::clamp<qsizetype>(column, 0, r.end - r.start);
}

void SequenceEdit::moveCaret(qsizetype position, bool keepAnchor) {
    setSelection(keepAnchor ? anchor_ : position, position);
}

void SequenceEdit::ensureCaretVisible() {
    QScrollBar* bar = verticalScrollBar();
    const qsizetype caretRow = rowOf(caret_);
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
        const bool breakSelected = r.end == text_.lineEnd(r.line) && r.line + 1 < text_.lineCount() &&
                                   selStart <= r.end && r.end < selEnd;
        const qsizetype from = std::clamp(selStart, r.start, r.end) - r.start;
        const qsizetype to = std::clamp(selEnd, r.start, r.end) - r.start + (breakSelected ? 1 : 0);
        const QStringView chars = QStringView(text_.text()).mid(r.start, r.end - r.start);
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
        const qsizetype caretRow = rowOf(caret_);
        if (caretRow >= first && caretRow < last) {
            const int top = kMargin + static_cast<int>(caretRow - first) * rowHeight_;
            const qreal left = x(caret_ - row(caretRow).start);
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
        insertText(event->commitString());
    event->accept();
}

QVariant SequenceEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const qsizetype caretRow = rowOf(caret_);
        const int top = kMargin + static_cast<int>(caretRow - verticalScrollBar()->value()) * rowHeight_;
        const auto left =
            static_cast<int>(kMargin + static_cast<qreal>(caret_ - row(caretRow).start) * charWidth_);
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
    const qsizetype caretRow = rowOf(caret_);
    const Row here = row(caretRow);
    const auto rowMove = [&](qsizetype rows) {
        const qsizetype target = std::clamp<qsizetype>(caretRow + rows, 0, rowCount() - 1);
        if (target == caretRow)
            return rows < 0 ? here.start : here.end;
        const Row there = row(target);
        return std::min(there.start + (caret_ - here.start), there.end);
    };
    const qsizetype page = visibleRows();
    // The end of a row its line goes on from is before its last character: the position after it is
    // the start of the next row.
    const qsizetype rowEnd = here.end < text_.lineEnd(here.line) ? here.end - 1 : here.end;
    struct Move {
        QKeySequence::StandardKey plain;
        QKeySequence::StandardKey select;
        qsizetype to;
    };
    const bool collapse = anchor_ != caret_;
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         collapse ? selectionEnd() : std::min(caret_ + 1, text_.size())},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         collapse ? selectionStart() : std::max<qsizetype>(caret_ - 1, 0)},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, rowMove(1)},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, rowMove(-1)},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, rowMove(page)},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, rowMove(-page)},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, here.start},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, rowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, 0},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, text_.size()},
    };
    for (const Move& move : moves) {
        if (event->matches(move.plain)) {
            moveCaret(move.to, false);
            return true;
        }
        if (event->matches(move.select)) {
            // A selection grows from where the caret is, character by character.
            const qsizetype to =
                move.plain == QKeySequence::MoveToNextChar       ? std::min(caret_ + 1, text_.size())
                : move.plain == QKeySequence::MoveToPreviousChar ? std::max<qsizetype>(caret_ - 1, 0)
                                                                 : move.to;
            moveCaret(to, true);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, text_.size());
        return true;
    }
    return false;
}

bool SequenceEdit::handleEditKey(QKeyEvent* event) {
    const bool selected = anchor_ != caret_;
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (selected)
            QGuiApplication::clipboard()->setText(selectedText());
        if (selected && event->matches(QKeySequence::Cut))
            replaceSelection({});
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        insertText(QGuiApplication::clipboard()->text());
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete)) {
        if (!selected) {
            const bool back = event->key() == Qt::Key_Backspace;
            if ((back && caret_ == 0) || (!back && caret_ == text_.size()))
                return true;
            anchor_ = back ? caret_ - 1 : caret_ + 1;
        }
        replaceSelection({});
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertText(QStringLiteral("\n"));
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Ctrl+Alt is AltGr on some keyboards: it types.
    const bool command =
        modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier || modifiers == Qt::MetaModifier;
    if (!command && typable(event->text())) {
        insertText(event->text());
        return true;
    }
    return false;
}

void keepLargeTextsOnTheHeap() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace vorlen
