/*
 * Splits a filter at its first bar: "A|*.x" becomes "A (*.x)", and text without a bar passes
 * unchanged.
 */
#include "FileDialogs.h"

namespace vorlen {

QString qtNameFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
}

} // namespace vorlen
