#pragma once

#include "Glyphs.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

// The control of that object name in a window; the test fails if there is none.
template <class T = QWidget> T* findControl(const QWidget& window, const QString& name) {
    T* control = window.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << "no control " << name.toStdString();
    return control;
}

// A window's front panel as a test sees it: controls found by object name and clicked, keypad keys
// pressed, and digit cells ("ImageN") read back as text by comparing their pictures with the glyphs
// the window can show.
class PanelProbe {
public:
    // Reads the strip's digits as '0' to '9', its comma glyph as ',' and its blank glyph as ' '.
    PanelProbe(const QWidget& window, const GlyphStrip& strip);

    // Cells showing this fixed picture (lit dots in `lit`, unlit ones grey 128) read as `c`.
    PanelProbe& withFixed(const DotRows& rows, QColor lit, QChar c);

    template <class T = QWidget> T* find(const QString& name) const { return findControl<T>(window_, name); }
    // Clicks a button as the user would: a disabled one ignores it.
    void click(const QString& name) const;
    // Presses keypad keys: digits, 'D' or '>' for the wide eleventh key ("Del", ">>"); any other key
    // through `others`, which names the button each such key stands for.
    void press(std::string_view keys, const std::map<char, QString>& others = {}) const;

    // The cells ImageN in the order given: a digit, ',' for the comma glyph, ' ' for the blank glyph,
    // a fixed picture's character, or '?' for a picture the probe does not know.
    QString cells(std::initializer_list<int> numbers) const;
    // The cells ImageFirst to ImageLast.
    QString cells(int first, int last) const;
    QChar read(const QLabel& cell) const;

private:
    const QWidget& window_;
    std::vector<std::pair<QImage, QChar>> pictures_;
};
