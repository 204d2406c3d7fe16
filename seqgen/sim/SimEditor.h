#pragma once

#include "SequenceEditor.h"

#include <algorithm>
#include <functional>

// The sequence editor for engine tests: holds the text as the engine sees it (CR LF line breaks),
// records the highlight, and counts how often the engine reads it.
class SimEditor final : public vorlen::SequenceEditor {
public:
    QString plainText() const override {
        ++reads;
        return text;
    }
    qsizetype sequenceLength() const override { return text.size(); }
    void setSelection(qsizetype start, qsizetype length) override {
        selectionStart = std::clamp<qsizetype>(start, 0, text.size());
        selectionLength = std::clamp<qsizetype>(length, 0, text.size() - selectionStart);
    }

    // Replaces the text as typing or loading would, and reports the change.
    void type(const QString& newText) {
        text = newText;
        if (onChange)
            onChange();
    }
    QString selected() const { return text.mid(selectionStart, selectionLength); }

    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
    mutable int reads = 0;
    std::function<void()> onChange;
};
