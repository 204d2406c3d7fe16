#include "EditorText.h"

#include <algorithm>

namespace vorlen {

namespace {

void appendLineStarts(std::vector<qsizetype>& starts, QStringView text, qsizetype offset) {
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        starts.push_back(offset + at + 1);
}

} // namespace

EditorText::EditorText(QString text) : text_(std::move(text)) {
    // Room for typing, made where the text is built (a loader's thread): without it the first key
    // typed into a loaded text would move the whole text into fresh memory, megabytes of it.
    text_.reserve(text_.size() + kRoomToType);
    appendLineStarts(lineStarts_, text_, 0);
}

qsizetype EditorText::lineOf(qsizetype position) const {
    return std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position) - lineStarts_.begin() - 1;
}

void EditorText::replace(qsizetype from, qsizetype length, QStringView with) {
    // In place: a replace would build the whole text anew, on every key typed.
    text_.remove(from, length);
    text_.insert(from, with);
    // Lines that began inside the replaced range go; later ones move by the change in length; the new
    // text brings its own.
    const auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), from);
    const auto last = std::upper_bound(first, lineStarts_.end(), from + length);
    const qsizetype shift = with.size() - length;
    for (auto it = last; it != lineStarts_.end(); ++it)
        *it += shift;
    std::vector<qsizetype> added;
    appendLineStarts(added, with, from);
    const auto at = lineStarts_.erase(first, last);
    lineStarts_.insert(at, added.begin(), added.end());
}

} // namespace vorlen
