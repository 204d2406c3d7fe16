#pragma once

#include "DigitDisplay.h"
#include "FileCommands.h"
#include "Glyphs.h"
#include "Keypad.h"
#include "QtSequenceEditor.h"
#include "Seams.h"
#include "SequenceEngine.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <memory>

namespace vorlen {

// The sequence generator's main window: toolbar, sequence editor, the red t/l/s display, keypad and
// OFF/ON. It builds the controls at their pixel positions, forwards every click to the engine and the
// file buttons, and mirrors the engine's panel state onto its buttons.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 306;
    static constexpr int kClientHeight = 263;

    // port: 1 or 2, for the caption. dialogs: the file dialogs and error box; null for Qt's own.
    TForm1(SerialLines& lines, const Clock& clock, TimerFactory& timers, int port,
           FileDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    SequenceEngine& engine() { return *engine_; }
    const GlyphStrip& glyphs() const { return glyphs_; }
    QTextEdit* richEdit() const { return richEdit1_; }
    // What a step draws into: the step row and the editor's highlight.
    DigitField& stepField() { return *stepField_; }
    QtSequenceEditor& sequenceEditor() { return *editor_; }

signals:
    void aboutRequested(); // ToolButton15Click
    void helpRequested();  // ToolButton16Click
    void closed();         // the close request was served; the program ends

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    void buildDisplay();
    void buildOnOffPanel();
    void connectControls();
    void mirrorPanel();

    GlyphStrip glyphs_;
    QTextEdit* richEdit1_ = nullptr;
    Keypad* keypad_ = nullptr;
    QToolButton* toolButtons_[17] = {}; // by control number; the separators stay null
    QPushButton* speedButton1_ = nullptr;
    QPushButton* speedButton2_ = nullptr;
    QButtonGroup runModes_;
    QButtonGroup sources_;
    QButtonGroup onOff_;
    std::vector<DigitCell*> cells_; // Image1 .. Image30 at index 0 .. 29
    std::unique_ptr<DigitField> periodField_;
    std::unique_ptr<DigitField> lengthField_;
    std::unique_ptr<DigitField> stepField_;
    std::unique_ptr<FileDialogs> ownDialogs_;
    std::unique_ptr<QtSequenceEditor> editor_;
    std::unique_ptr<SequenceEngine> engine_;
    std::unique_ptr<FileCommands> files_;
};

} // namespace vorlen
