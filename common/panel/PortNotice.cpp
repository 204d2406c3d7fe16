/*
 * Each change of the port's status runs follow(), which asks portNoticeText() for the wording and
 * fits both the strip and its window to it; the constructor runs it once itself, so a status
 * already there shows without waiting for a change.
 */
#include "PortNotice.h"

PortNotice::PortNotice(QWidget* window, const PortStatus& status, PortUse use)
    : QLabel(window), status_(status), use_(use), laidOut_(window->size()) {
    setObjectName(QStringLiteral("portNotice"));
    setWordWrap(true);
    setMargin(4);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xe8, 0xa0));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAccessibleName(QStringLiteral("Stan portu"));
    connect(&status_, &PortStatus::changed, this, &PortNotice::follow);
    follow();
}

void PortNotice::follow() {
    const QString text = portNoticeText(status_.report(), use_);
    QWidget* window = parentWidget();
    if (text.isEmpty()) {
        hide();
        window->setFixedSize(laidOut_);
        return;
    }
    setText(text);
    const int height = heightForWidth(laidOut_.width());
    setGeometry(0, laidOut_.height(), laidOut_.width(), height);
    // Worked out from laidOut_, not the window's current height, so successive notices don't add
    // up: 300 laid out plus a 40-pixel strip is 340 each time.
    window->setFixedSize(laidOut_.width(), laidOut_.height() + height);
    show();
}
