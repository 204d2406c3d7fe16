#include "CellReader.h"
#include "ConverterWindow.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Window {
    Window() : reader(window.strip()) {}
    // The three converter cells and whichever unit pictures are on top.
    QString display() const {
        QString out;
        for (int n : {6, 7, 8})
            out += reader.read(window.image(n));
        if (window.image(1)->isHidden())
            out += QString(reader.read(window.image(9))) + reader.read(window.image(10));
        else
            out += QString(reader.read(window.image(1))) + reader.read(window.image(2));
        return out;
    }
    void press(const std::string& keys) {
        for (const char k : keys) {
            const int number = k == '>' ? 11 : static_cast<int>(std::string("7894561230").find(k)) + 1;
            window.findChild<QPushButton*>(QStringLiteral("Button%1").arg(number))->click();
        }
    }
    pulmark::ConverterWindow window;
    CellReader reader;
};

} // namespace

TEST(PulmarkConverterWindow, IsASmallToolWindowAboveTheOthers) {
    Window w;
    EXPECT_EQ(w.window.windowTitle(), "Hz >> ms");
    EXPECT_EQ(w.window.size(), QSize(121, 160));
    EXPECT_EQ(w.window.windowType(), Qt::Tool);
    EXPECT_TRUE(w.window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(w.window.findChild<QPushButton*>(QStringLiteral("Button11"))->text(), ">>");
    EXPECT_EQ(w.display(), "  0Hz");
}

TEST(PulmarkConverterWindow, ResultUncoversMsAndSurvivesHiding) {
    Window w;
    w.window.show();
    w.press("16");
    EXPECT_EQ(w.display(), "016Hz");
    w.press(">");
    EXPECT_EQ(w.display(), " 62MS");
    w.window.close();
    EXPECT_FALSE(w.window.isVisible());
    w.window.show();
    EXPECT_EQ(w.display(), " 62MS");
    w.press("4");
    EXPECT_EQ(w.display(), " 04Hz");
}
