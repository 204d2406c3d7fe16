#pragma once

#include "ShownField.h"

#include <QString>

// A field that remembers what each cell shows, and counts its writes.
class SimField : public ShownField {
public:
    explicit SimField(int cellCount, bool hasComma = false, const QString& initial = {})
        : ShownField(cellCount, hasComma, initial) {}
    void write(QStringView text) override {
        ++writes_;
        ShownField::write(text);
    }
    int writes() const { return writes_; }

private:
    int writes_ = 0;
};
