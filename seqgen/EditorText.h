#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace vorlen {

// The sequence editor's text ('\n' line breaks, one character per cursor position) with the start of
// every line, so that the editor finds a line, and lays out only what it shows, without scanning the
// text. Built on any thread; a replacement keeps the index in step in one pass over the line starts.
class EditorText {
public:
    // Characters that can be typed into a new text before it grows.
    static constexpr qsizetype kRoomToType = 64 * 1024;

    EditorText() = default;
    // text: '\n' line breaks only (toEditorLineBreaks).
    explicit EditorText(QString text);

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }
    qsizetype lineCount() const { return static_cast<qsizetype>(lineStarts_.size()); }
    qsizetype lineStart(qsizetype line) const { return lineStarts_[static_cast<std::size_t>(line)]; }
    // Where the line's characters end: at its '\n', or at the end of the text for the last line.
    qsizetype lineEnd(qsizetype line) const {
        return line + 1 < lineCount() ? lineStart(line + 1) - 1 : text_.size();
    }
    // The line holding `position` (0 to size()); a '\n' belongs to the line it ends.
    qsizetype lineOf(qsizetype position) const;

    // Replaces `length` characters from `from` by `with` ('\n' line breaks only).
    void replace(qsizetype from, qsizetype length, QStringView with);

private:
    QString text_;
    std::vector<qsizetype> lineStarts_{0};
};

} // namespace vorlen
