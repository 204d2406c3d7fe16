#pragma once

#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QToolBar>
#include <QToolButton>

// Small helpers every window shares, so that the seven programs look and behave alike.

// The dialog fonts the windows were designed with; where they are missing, Qt's font substitution
// takes metric-compatible Debian fonts (Liberation Sans / Liberation Mono).
void installFontSubstitutions();
// 8 pt "MS Sans Serif", the windows' default font.
QFont panelFont();

// A push button whose object name is its control name and whose accessible name is its caption.
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption);

// A checkable push button with a bold caption (ON/OFF and the mode buttons), placed at its pixels.
QPushButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption, int x, int y,
                             int width, int height = 17);

// A toolbar icon from the resources: ":/icons/<name>.png", with ":/icons/<name>-disabled.png" as its
// greyed picture when present.
QIcon toolIcon(const QString& name);

// A flat 16 x 16 toolbar of fixed height along the top of a window.
QToolBar* makeToolBar(QWidget* window, int width, int height = 26);
// A toolbar button with its hint as tooltip and accessible name, its control name as object name.
QToolButton* addToolButton(QToolBar* bar, const QString& objectName, const QString& hint, const QIcon& icon,
                           bool checkable = false);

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
