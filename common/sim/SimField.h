#pragma once

#include "Field.h"

#include <QString>

// A field that remembers what each cell shows: a digit, ',' for the comma glyph or ' ' for blank.
class SimField : public Field {
public:
    explicit SimField(int cellCount, bool hasComma = false, QString initial = {});
    int cellCount() const override { return static_cast<int>(cells_.size()); }
    void write(QStringView text) override;
    // The cells as shown, left to right.
    const QString& shown() const { return cells_; }
    // The shown cells with blank cells trimmed away on both sides, e.g. "1000".
    QString trimmed() const { return cells_.trimmed(); }
    int writes() const { return writes_; }

private:
    QString cells_;
    bool hasComma_;
    int writes_ = 0;
};
