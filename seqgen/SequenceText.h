#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace vorlen {

// The editor keeps a line break as one character ('\n' in its plain text, one cursor position),
// while the sequence counts it as CR LF. This holds the sequence's text and maps a range of it back
// onto the editor's positions, so the highlight lands on the character being played.
class SequenceText {
public:
    SequenceText() = default;
    // editorText: the editor's plain text, one '\n' per line break, one character per cursor position.
    explicit SequenceText(QStringView editorText);

    const QString& text() const { return text_; }
    // The editor range [first, second) showing the sequence characters [start, start + length),
    // cut to the end of the text; both halves of a CR LF map onto the editor's one line break.
    std::pair<qsizetype, qsizetype> editorRange(qsizetype start, qsizetype length) const;

private:
    qsizetype editorPosition(qsizetype position) const;

    QString text_;
    std::vector<qsizetype> breaks_; // positions of the CRs in text_, ascending
};

} // namespace vorlen
