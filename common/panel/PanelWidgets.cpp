/*
 * Supplies the widgets, fonts and window helpers that the instruments' panels are built from. Push
 * buttons and toolbar buttons share one template for their keyboard behaviour, so a key acts alike
 * on both. Controls are placed by pixel position and belong to the parent they are given. Window
 * helpers fix the size before centring, and the display check needs no application object, so it
 * can run before one exists.
 */
#include "PanelWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

// A button that takes from the keyboard only what clearly presses it: Space, as every Qt button
// does, and Enter. The arrows move the focus, as they do from a lone button, also where buttons form
// a group (ON/OFF, the run modes, the units): there Qt would press the neighbour, and a key meant to
// move would switch the output on or off. So Tab, not the arrows, must reach every button of a
// group, where Qt keeps only the focused one a tab stop.
template <class Button> class PanelButton final : public Button {
public:
    using Button::Button;

protected:
    // Qt's own handler takes the tab stop away from the other buttons of the group, so it must run
    // first and the loop then gives them this button's policy back. A button outside a group has
    // nothing to restore.
    void focusInEvent(QFocusEvent* event) override {
        Button::focusInEvent(event);
        if (const QButtonGroup* group = this->group())
            for (QAbstractButton* b : group->buttons())
                b->setFocusPolicy(this->focusPolicy());
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // False moves to the previous control and true to the next. The event does not reach
            // Qt's handler, which would move within the group.
            this->focusNextPrevChild(false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            this->focusNextPrevChild(true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Holding Enter down clicks once; the repeats are swallowed here, so they do not reach
            // the window either.
            if (!event->isAutoRepeat())
                this->click();
            return;
        default:
            Button::keyPressEvent(event);
        }
    }
};

} // namespace

// Qt turns to these families, in the order given, when the named one is not installed. The names
// must match those used in panelFont() and the Help window.
void installFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
}

QFont panelFont() {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* b = new PanelButton<QPushButton>(caption, parent);
    b->setObjectName(objectName);
    QString plain = caption;
    // The '&' only marks the shortcut letter, so "&OK" is announced as "OK". remove() edits its
    // string in place, hence the copy.
    b->setAccessibleName(plain.remove(QLatin1Char('&')));
    // Tab reaches the button but a mouse click leaves the focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A push button that stays down when pressed. It starts from makeButton, so it has the same names
// and key handling.
QPushButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption, int x, int y,
                             int width, int height) {
    QPushButton* b = makeButton(parent, objectName, caption);
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    b->setCheckable(true);
    b->setGeometry(x, y, width, height);
    return b;
}

QIcon toolIcon(const QString& name) {
    QIcon icon(QStringLiteral(":/icons/%1.png").arg(name));
    const QString disabled = QStringLiteral(":/icons/%1-disabled.png").arg(name);
    // Without a picture of its own for the disabled state, the icon is left to Qt, which greys the
    // normal one.
    if (QFile::exists(disabled))
        icon.addFile(disabled, QSize(16, 16), QIcon::Disabled);
    return icon;
}

QToolBar* makeToolBar(QWidget* window, int width, int height) {
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar is placed by hand as a plain child, since the window need not be a QMainWindow that
    // would lay it out.
    bar->setGeometry(0, 0, width, height);
    bar->setContentsMargins(0, 0, 0, 0);
    return bar;
}

void fillToolBar(QToolBar* bar, std::initializer_list<ToolBarItem> items) {
    for (const ToolBarItem& item : items) {
        // An item without a hint is a separator; its name is optional, and its other members are
        // not looked at.
        if (item.hint == nullptr) {
            QAction* separator = bar->addSeparator();
            if (item.objectName != nullptr)
                separator->setObjectName(QString::fromUtf8(item.objectName));
            continue;
        }
        auto* b = new PanelButton<QToolButton>(bar);
        b->setObjectName(QString::fromUtf8(item.objectName));
        b->setIcon(toolIcon(QString::fromUtf8(item.icon)));
        b->setToolTip(QString::fromUtf8(item.hint));
        // The button shows only an icon, so the hint is also the name a screen reader gets.
        b->setAccessibleName(QString::fromUtf8(item.hint));
        b->setAutoRaise(true);
        b->setCheckable(item.checkable);
        b->setFixedSize(23, 22);
        bar->addWidget(b);
        // Hands the button to the caller, who asked for it by giving an address. The toolbar owns
        // it, so the caller must not delete it.
        if (item.button != nullptr)
            *item.button = b;
    }
}

QFrame* makeLoweredPanel(QWidget* parent, int x, int y, int w, int h) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(x, y, w, h);
    return panel;
}

QFrame* makeBlackPanel(QWidget* parent, int x, int y, int w, int h, bool lowered) {
    QFrame* panel = lowered ? makeLoweredPanel(parent, x, y, w, h) : new QFrame(parent);
    panel->setGeometry(x, y, w, h);
    // A child widget normally lets its parent's background through; without this the black set
    // below would not be painted.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::black);
    panel->setPalette(p);
    return panel;
}

// Call this before the window is shown: changing the flags of a visible window hides it.
void fixWindow(QWidget* window, int clientWidth, int clientHeight) {
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(clientWidth, clientHeight);
    centreOnScreen(window);
}

void centreOnScreen(QWidget* window) {
    // With no screen the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // A 400 x 300 window on a free area of 1920 x 1080 at the origin goes to (759, 389). The
        // size is that of the contents, without the title bar.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

void showAndRaise(QWidget* window) {
    window->show();
    // show() does nothing for a window already visible, perhaps behind others, so it is also
    // raised and given the focus.
    window->raise();
    window->activateWindow();
}

// Meant to run before QApplication is created, because Qt aborts the program when it finds no
// usable display. It looks only at the environment and does not try to connect.
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A named platform is enough alone, since one such as "offscreen" needs no display; an empty
    // name counts as none.
    if ((platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return true;
    std::fputs("No display to show the window on: set DISPLAY (or run under Xvfb) and start again.\n",
               stderr);
    return false;
}
