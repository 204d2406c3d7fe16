#pragma once

#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QToolBar>
#include <QToolButton>

#include <initializer_list>

// Small helpers every window shares, so that the seven programs look and behave alike.

// The dialog fonts the windows were designed with; where they are missing, Qt's font substitution
// takes metric-compatible Debian fonts (Liberation Sans / Liberation Mono).
void installFontSubstitutions();
// 8 pt "MS Sans Serif", the windows' default font.
QFont panelFont();

// A push button whose object name is its control name and whose accessible name is its caption. Like
// the toolbar's buttons, it is pressed from the keyboard by Space and Enter when it has the focus,
// and the arrow keys only move the focus on.
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption);

// A checkable push button with a bold caption (ON/OFF and the mode buttons), placed at its pixels.
QPushButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption, int x, int y,
                             int width, int height = 17);

// A toolbar icon from the resources: ":/icons/<name>.png", with ":/icons/<name>-disabled.png" as its
// greyed picture when present.
QIcon toolIcon(const QString& name);

// A flat 16 x 16 toolbar of fixed height along the top of a window.
QToolBar* makeToolBar(QWidget* window, int width, int height = 26);
// One place on a toolbar: a button, with its control name as object name, its hint as tooltip and
// accessible name, the icon toolIcon() finds under `icon`, and whether it stays down; or, where it
// has no hint, a separator (named or not).
struct ToolBarItem {
    const char* objectName = nullptr;
    const char* hint = nullptr;
    const char* icon = nullptr;
    QToolButton** button = nullptr; // where the window keeps it
    bool checkable = false;
};
// Fills the bar with its items, left to right.
void fillToolBar(QToolBar* bar, std::initializer_list<ToolBarItem> items);

// A panel with a lowered bevel at the given geometry.
QFrame* makeLoweredPanel(QWidget* parent, int x, int y, int w, int h);
// A black display panel at the given geometry; `lowered` gives it a lowered bevel as well.
QFrame* makeBlackPanel(QWidget* parent, int x, int y, int w, int h, bool lowered = false);

// A fixed-size window (minimise and close, no maximise) with the given client area, centred on the screen.
void fixWindow(QWidget* window, int clientWidth, int clientHeight);
void centreOnScreen(QWidget* window);

// Shows a secondary window without making it modal, or brings it to the front if already shown.
void showAndRaise(QWidget* window);

// False, after one line on standard error, when no display is available to show a window on.
bool displayAvailable();
