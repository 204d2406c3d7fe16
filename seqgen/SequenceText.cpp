#include "SequenceText.h"

#include <algorithm>

namespace vorlen {

SequenceText::SequenceText(QStringView editorText) {
    const auto breakCount = std::count(editorText.begin(), editorText.end(), u'\n');
    text_.reserve(editorText.size() + breakCount);
    breaks_.reserve(static_cast<std::size_t>(breakCount));
    // Whole lines at a time: a 10 MB text has a hundred thousand of them.
    qsizetype from = 0;
    for (qsizetype at = editorText.indexOf(u'\n'); at >= 0; at = editorText.indexOf(u'\n', from)) {
        text_.append(editorText.mid(from, at - from));
        breaks_.push_back(text_.size());
        text_.append(u"\r\n");
        from = at + 1;
    }
    text_.append(editorText.mid(from));
}

qsizetype SequenceText::editorPosition(qsizetype position) const {
    // Every CR before this position stands for one extra character the editor does not have; an LF
    // sits one past its CR, so it lands on the same editor position.
    return position - (std::lower_bound(breaks_.begin(), breaks_.end(), position) - breaks_.begin());
}

std::pair<qsizetype, qsizetype> SequenceText::editorRange(qsizetype start, qsizetype length) const {
    const qsizetype size = text_.size();
    start = std::clamp<qsizetype>(start, 0, size);
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, size);
    if (end == start) {
        const qsizetype at = editorPosition(start);
        return {at, at};
    }
    return {editorPosition(start), editorPosition(end - 1) + 1};
}

} // namespace vorlen
