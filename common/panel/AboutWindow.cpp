/*
 * Builds the About window once, in its constructor, at fixed pixel positions. The texts come from
 * the instrument's description and the memory figures from the status passed in, so nothing is
 * read again when the window is shown. The children belong to the window, and closing only hides
 * it, ready for another showing.
 */
#include "AboutWindow.h"

#include "PanelWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace {

QLabel* label(QWidget* parent, const char* name, int x, int y, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    // No layout manages these labels, so each must be sized to its own text, after the text is
    // set; a longer text simply reaches further right.
    l->adjustSize();
    return l;
}

} // namespace

AboutWindow::AboutWindow(int comPort, const InstrumentInfo& instrument, const MemoryStatus& memory,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    const InstrumentInfo::About& texts = instrument.about;
    const QString nameLine = buildName(instrument, comPort);
    setObjectName(QString::fromUtf8(texts.objectName));
    setWindowTitle(QString::fromUtf8(texts.caption));
    setFont(panelFont());
    // A secondary window: closing the main window must end the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(16, 16, 32, 32);
    image->setPixmap(QPixmap(QString::fromUtf8(instrument.windowIcon)));

    label(this, "Label1", 64, 16, nameLine);
    label(this, "Label2", 64, 40, QString::fromUtf8(texts.versionLine));
    label(this, "Label3", 64, 64, QString::fromUtf8(texts.notice));

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The instrument gives the line's two ends, while setGeometry wants a width, hence the
    // difference.
    bevel->setGeometry(texts.bevelLeft, 88, texts.bevelRight - texts.bevelLeft, 2);

    label(this, "Label5", 16, 104, QStringLiteral("Pamięć fizyczna dostępna dla systemu Windows:"));
    label(this, "Label7", 256, 104, memoryFigure(memory.totalBytes));
    label(this, "Label6", 16, 128, QStringLiteral("Zasoby systemowe:"));
    label(this, "Label8", 256, 128, QString::fromUtf8(texts.freeCaption));
    label(this, "Label9", 296, 128, freeFigure(memory));

    QPushButton* ok = makeButton(this, QStringLiteral("Button1"), QStringLiteral("&OK"));
    ok->setGeometry(256, 152, 75, 25);
    // As the default button it also answers Enter when the focus is on no other button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    // The size comes first, because centreOnScreen works from the window's current width and
    // height.
    setFixedSize(texts.clientSize);
    centreOnScreen(this);
}
