/*
 * Shows the instrument's user guide in a read-only text box. The constructor loads the guide and
 * lays out the window once; later showings only set the background again. A guide that cannot be
 * opened ends the construction with an exception.
 */
#include "HelpWindow.h"

#include "PanelWidgets.h"

#include <QFile>
#include <QPlainTextEdit>
#include <stdexcept>

HelpWindow::HelpWindow(int comPort, const InstrumentInfo& instrument, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      memo_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Pomoc"));
    setFont(panelFont());
    // An open guide must not keep the program running after the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    memo_->setObjectName(QStringLiteral("Memo1"));
    const QSize clientSize = instrument.helpClientSize;
    memo_->setGeometry(0, 0, clientSize.width(), clientSize.height());
    memo_->setReadOnly(true);
    // Tab gives it the focus too, so that the guide scrolls from the keyboard.
    memo_->setFocusPolicy(Qt::StrongFocus);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines wrap at the width of the box, so no text lies out of reach to the right.
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The pointer is over the viewport, not the outer frame, so the arrow has to be set there to
    // replace the text cursor.
    memo_->viewport()->setCursor(Qt::ArrowCursor);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    memo_->setFont(font);
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    memo_->setPalette(palette);
    memo_->setPlainText(loadGuide(guidePath(instrument, comPort)).join(QLatin1Char('\n')));

    setFixedSize(clientSize);
    centreOnScreen(this);
}

void HelpWindow::showEvent(QShowEvent* event) {
    QPalette palette = memo_->palette();
    // Only the background colour changes in this copy of the palette, so the blue text set by the
    // constructor stays.
    palette.setColor(QPalette::Base, QColor(255, 255, 225));
    memo_->setPalette(palette);
    QDialog::showEvent(event);
}

QStringList loadGuide(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("user guide " + path.toStdString() +
                                 " is missing: link the program with its instrument's resources");
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A closing newline leaves an empty piece after the split: "a\nb\n" gives "a", "b" and "", and
    // the last is dropped. Only one goes, so blank lines at the end of a guide survive, and an
    // empty file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
