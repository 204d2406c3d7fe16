#pragma once

#include "Field.h"

#include <QObject>
#include <QString>
#include <QStringView>

// A display field as the instrument keeps it: what each cell shows, a digit, ',' for the comma glyph
// or ' ' for blank. A write changes only the cells it reaches, so the cells, not the last text, are
// what the field shows. Each write is told on to the views (written), which draw it the same way.
class ShownField : public QObject, public Field {
    Q_OBJECT
public:
    // hasComma: the glyph strip the field draws from has a comma glyph. initial: written before any
    // view looks, as the layout's picture.
    explicit ShownField(int cellCount, bool hasComma = false, QStringView initial = {});
    int cellCount() const override { return static_cast<int>(cells_.size()); }
    void write(QStringView text) override;
    // The cells as shown, left to right: written to a field of the same cells, it draws them again.
    const QString& shown() const { return cells_; }
    // The shown cells with blank cells trimmed away on both sides, e.g. "1000".
    QString trimmed() const { return cells_.trimmed(); }

signals:
    // After `text` was written to the cells.
    void written(QStringView text);

private:
    QString cells_;
    bool hasComma_;
};
