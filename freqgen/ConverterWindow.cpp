#include "ConverterWindow.h"

#include "PanelWidgets.h"

#include <QShortcut>

namespace pulmark {

namespace {

const QColor kCyan{0, 255, 255};
const QColor kYellow{255, 255, 0};
constexpr int kClientWidth = 121;
constexpr int kClientHeight = 160;

} // namespace

ConverterWindow::ConverterWindow(QWidget* parent) : QWidget(parent), glyphs_(kCyan, false) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Hz >> ms"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kClientWidth, kClientHeight);

    QFrame* frame = makeLoweredPanel(this, 8, 8, 105, 38);
    QWidget* black = makeBlackPanel(frame, 4, 4, 97, 30);
    // The field, showing 0 from the start, and the ms unit; the Hz unit is made after it, so that it
    // lies on top.
    const auto row = makeDigitRow(black, {4, 4}, {6, 7, 8, 9, 10}, glyphs_.blank());
    row[3]->show(fixedGlyph(dots::m, kYellow));
    row[4]->show(fixedGlyph(dots::s, kYellow));
    field_ = std::make_unique<DigitField>(glyphs_, std::vector<DigitCell*>(row.begin(), row.begin() + 3));
    field_->write(u"0");
    const auto hz = makeDigitRow(black, {4 + 3 * kCellPitch, 4}, {1, 2}, fixedGlyph(dots::H, kCyan));
    hz[1]->show(fixedGlyph(dots::z, kCyan));
    std::copy(hz.begin(), hz.end(), images_.begin());
    std::copy(row.begin(), row.end(), images_.begin() + 5);

    keypad_ = new Keypad(this, QStringLiteral(">>"), 8);
    keypad_->setGeometry(8, 48, 105, 105);

    converter_ = std::make_unique<Converter>(*field_);
    connectControls();
    centreOnScreen(this);
}

void ConverterWindow::connectControls() {
    Converter& c = *converter_;
    c.onUnitsChanged = [this] { mirrorState(); };
    connect(keypad_, &Keypad::digitPressed, this, [&c](char digit) { c.appendDigit(digit); });
    connect(keypad_, &Keypad::eleventhPressed, this, [&c] { c.convert(); });
    keypad_->takeKeysOf(this, {});
    // Enter converts whichever key has the focus, as a calculator's "=" does; a shortcut comes before
    // the focused button, which would take Enter as its own press.
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(enter, this), &QShortcut::activated, keypad_->button(11), &QPushButton::click);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

// The Hz pictures lie on top of the ms pictures: hiding them uncovers "ms".
void ConverterWindow::mirrorState() {
    image(1)->setVisible(converter_->hzShown());
    image(2)->setVisible(converter_->hzShown());
}

DigitCell* ConverterWindow::image(int number) const {
    return images_.at(static_cast<std::size_t>(number - 1));
}

} // namespace pulmark
