#include "ConverterWindow.h"

#include "Ui.h"

namespace pulmark {

namespace {

const QColor kCyan{0, 255, 255};
const QColor kYellow{255, 255, 0};
constexpr int kClientWidth = 121;
constexpr int kClientHeight = 160;

QPixmap unitGlyph(const DotRows& rows, QColor lit) {
    return QPixmap::fromImage(drawGlyph(rows, lit, kFixedUnlit));
}

} // namespace

ConverterWindow::ConverterWindow(QWidget* parent) : QWidget(parent), strip_(kCyan, false) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Hz >> ms"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kClientWidth, kClientHeight);

    QFrame* frame = makeLoweredPanel(this, 8, 8, 105, 38);
    QWidget* black = makeBlackPanel(frame, 4, 4, 97, 30);
    const auto cellX = [](int i) { return 4 + 18 * i; };
    const auto put = [&](int number, int column, const QPixmap& picture) {
        images_[static_cast<std::size_t>(number - 1)] =
            new DigitCell(black, QStringLiteral("Image%1").arg(number), cellX(column), 4, picture);
    };
    put(6, 0, strip_.blank());
    put(7, 1, strip_.blank());
    put(8, 2, strip_.forChar(u'0'));
    // Created first, so that the Hz pictures lie on top of them.
    put(9, 3, unitGlyph(dots::m, kYellow));
    put(10, 4, unitGlyph(dots::s, kYellow));
    put(1, 3, unitGlyph(dots::H, kCyan));
    put(2, 4, unitGlyph(dots::z, kCyan));
    field_ = std::make_unique<DigitField>(strip_, std::vector<DigitCell*>{image(6), image(7), image(8)});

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
