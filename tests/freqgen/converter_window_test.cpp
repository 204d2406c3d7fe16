#include "ConverterWindow.h"
#include "PanelProbe.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The Hz letters are cyan; the ms letters under them yellow, read as 'M' and 'S'.
struct Window {
    // The three converter cells and whichever unit pictures are on top.
    QString display() const {
        const bool hz = !window.image(1)->isHidden();
        return probe.cells({6, 7, 8}) + (hz ? probe.cells({1, 2}) : probe.cells({9, 10}));
    }
    pulmark::ConverterWindow window;
    PanelProbe probe = PanelProbe(window, window.glyphs())
                           .withFixed(dots::H, QColor(0, 255, 255), u'H')
                           .withFixed(dots::z, QColor(0, 255, 255), u'z')
                           .withFixed(dots::m, QColor(255, 255, 0), u'M')
                           .withFixed(dots::s, QColor(255, 255, 0), u'S');
};

} // namespace

TEST(ConverterWindow, IsASmallToolWindowAboveTheOthers) {
    Window w;
    EXPECT_EQ(w.window.windowTitle(), "Hz >> ms");
    EXPECT_EQ(w.window.windowType(), Qt::Tool);
    EXPECT_TRUE(w.window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(w.probe.find<QPushButton>("Button11")->text(), ">>");
    EXPECT_EQ(w.display(), "  0Hz");
}

TEST(ConverterWindow, ResultUncoversMsAndSurvivesHiding) {
    Window w;
    w.window.show();
    w.probe.press("16");
    EXPECT_EQ(w.display(), "016Hz");
    w.probe.press(">");
    EXPECT_EQ(w.display(), " 62MS");
    w.window.close();
    EXPECT_FALSE(w.window.isVisible());
    w.window.show();
    EXPECT_EQ(w.display(), " 62MS");
    w.probe.press("4");
    EXPECT_EQ(w.display(), " 04Hz");
}

// The keyboard works the converter as a calculator: digits, of the main block or the number pad,
// type; Enter converts, whichever key has the focus; Escape closes the window.
TEST(ConverterWindow, KeyboardTypesConvertsAndCloses) {
    Window w;
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    key(Qt::Key_1);
    key(Qt::Key_6, Qt::KeypadModifier);
    EXPECT_EQ(w.display(), "016Hz");
    key(Qt::Key_Return);
    EXPECT_EQ(w.display(), " 62MS");

    w.probe.find<QPushButton>("Button5")->setFocus(Qt::TabFocusReason); // the "5"
    key(Qt::Key_8, Qt::KeypadModifier);
    key(Qt::Key_0);
    EXPECT_EQ(w.display(), "080Hz");
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.display(), " 12MS");
    key(Qt::Key_Space);
    EXPECT_EQ(w.display(), " 05Hz") << "Space presses the key that has the focus";

    key(Qt::Key_Escape);
    EXPECT_FALSE(w.window.isVisible());
}
