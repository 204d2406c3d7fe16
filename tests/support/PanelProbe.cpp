/*
 * Works a window through its named controls and reads its picture cells back as text. The
 * constructor and withFixed() fill a table of known pictures, and read() looks a cell's pixmap up
 * in it. Fixed pictures must therefore be added before the cells that show them are read.
 */
#include "PanelProbe.h"

#include "Keys.h"

namespace {

// Fixed pictures (unit and row letters) have their unlit dots in this grey.
const QColor kFixedPictureGrey(128, 128, 128);

// Images compare equal only in the same format, so both the known pictures and the cells pass
// through here.
QImage comparable(const QImage& picture) {
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

PanelProbe::PanelProbe(const QWidget& window, const GlyphStrip& strip) : window_(window) {
    for (int i = 0; i < strip.size(); ++i) {
        // Index 10 is ',' in a strip with a comma, which moves the blank to 11; without a comma,
        // 10 is already the blank.
        const QChar c = i < 10 ? QChar(u'0' + i) : strip.hasComma() && i == 10 ? QChar(u',') : QChar(u' ');
        pictures_.emplace_back(comparable(strip.glyph(i).toImage()), c);
    }
}

PanelProbe& PanelProbe::withFixed(const DotRows& rows, QColor lit, QChar c) {
    pictures_.emplace_back(comparable(drawGlyph(rows, lit, kFixedPictureGrey)), c);
    return *this;
}

void PanelProbe::click(const QString& name) const {
    if (auto* button = find<QAbstractButton>(name))
        button->click();
}

void PanelProbe::press(std::string_view keys, const std::map<char, QString>& others) const {
    for (const char key : keys) {
        // `others` is searched first, so it can also redirect a digit or 'D'.
        const auto other = others.find(key);
        click(other != others.end() ? other->second : keypadButtonFor(key));
    }
}

QString PanelProbe::cells(std::initializer_list<int> numbers) const {
    QString shown;
    for (const int n : numbers) {
        const auto* cell = find<QLabel>(QStringLiteral("Image%1").arg(n));
        // A missing cell fails the test in find() and still adds a '?', so later characters keep
        // their positions.
        shown += cell ? read(*cell) : QChar(u'?');
    }
    return shown;
}

QString PanelProbe::cells(int first, int last) const {
    QString shown;
    for (int n = first; n <= last; ++n)
        shown += cells({n});
    return shown;
}

QChar PanelProbe::read(const QLabel& cell) const {
    const QImage shown = comparable(cell.pixmap().toImage());
    // The first match wins, so a strip glyph takes precedence over an identical fixed picture.
    for (const auto& [picture, c] : pictures_)
        if (picture == shown)
            return c;
    return u'?';
}
