#pragma once

#include "DigitDisplay.h"
#include "Glyphs.h"
#include "PeriodEngine.h"

#include <QWidget>
#include <memory>

class Keypad;
class QPushButton;
class QToolButton;

namespace lunnick {

// The long-period generator's main window: toolbar, four green display cells, ON above OFF and the
// keypad. It only wires: every click goes to the engine, which it owns, and the buttons mirror the
// engine's run state and unit. Creating the window opens the port (FormCreate); closing it, from
// the exit button or the close box, runs the shutdown and emits closed(), after which the program
// ends.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 217;
    static constexpr int kClientHeight = 149;

    TForm1(SerialLines& lines, Clock& clock, TimerFactory& timers, QWidget* parent = nullptr);
    ~TForm1() override;

    PeriodEngine& engine() { return *engine_; }
    const GlyphStrip& glyphs() const { return strip_; }

signals:
    void aboutRequested(); // ToolButton10 ("O Programie...")
    void helpRequested();  // ToolButton11 ("Pomoc")
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    void buildPanels();
    void mirror();

    GlyphStrip strip_;
    std::unique_ptr<DigitField> display_;
    std::unique_ptr<PeriodEngine> engine_;
    Keypad* keypad_ = nullptr;
    QToolButton* exitButton_ = nullptr;
    QToolButton* highButton_ = nullptr;
    QToolButton* lowButton_ = nullptr;
    QToolButton* secondsButton_ = nullptr;
    QToolButton* minutesButton_ = nullptr;
    QPushButton* onButton_ = nullptr;
    QPushButton* offButton_ = nullptr;
};

} // namespace lunnick
