#pragma once

#include "DigitDisplay.h"
#include "FileCommands.h"
#include "Glyphs.h"
#include "InstrumentWindow.h"
#include "Keypad.h"
#include "QtSequenceEditor.h"
#include "Seams.h"
#include "SequenceEdit.h"
#include "SequenceEngine.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace vorlen {

// The sequence generator's main window: toolbar, sequence editor, the red t/l/s display, keypad and
// OFF/ON. It builds the controls at their pixel positions, forwards every click to the engine and the
// file buttons, and mirrors the engine's state onto its buttons.
class MainWindow : public InstrumentWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 306;
    static constexpr int kClientHeight = 263;

    // comPort: 1 or 2, for the caption. player: plays the runs on `lines`. dialogs: the file dialogs
    // and error box; null for Qt's own.
    MainWindow(int comPort, SerialLines& lines, const Clock& clock, TimerFactory& timers, LinePlayer& player,
               FileDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    SequenceEngine& engine() { return *engine_; }
    const GlyphStrip& glyphs() const { return glyphs_; }
    SequenceEdit* textEdit() const { return textEdit_; }
    // What a step draws into: the step row and the editor's highlight.
    DigitField& stepField() { return *stepField_; }
    QtSequenceEditor& sequenceEditor() { return *editor_; }
    // What the file buttons run.
    FileCommands& fileCommands() { return *files_; }

protected:
    bool shutDownForClose() override;

private:
    void buildToolBar();
    void buildDisplay();
    void buildOnOffPanel();
    void connectControls();
    void mirrorState();

    GlyphStrip glyphs_;
    SequenceEdit* textEdit_ = nullptr;
    Keypad* keypad_ = nullptr;
    QToolButton* newButton_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* highButton_ = nullptr;
    QToolButton* lowButton_ = nullptr;
    QToolButton* singleRunButton_ = nullptr;
    QToolButton* loopRunButton_ = nullptr;
    QToolButton* storedSequenceButton_ = nullptr;
    QToolButton* randomBitsButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QPushButton* onButton_ = nullptr;
    QPushButton* offButton_ = nullptr;
    QButtonGroup runModes_;
    QButtonGroup sources_;
    QButtonGroup onOff_;
    std::unique_ptr<DigitField> periodField_;
    std::unique_ptr<DigitField> lengthField_;
    std::unique_ptr<DigitField> stepField_;
    std::unique_ptr<FileDialogs> ownDialogs_;
    std::unique_ptr<QtSequenceEditor> editor_;
    std::unique_ptr<SequenceEngine> engine_;
    std::unique_ptr<FileCommands> files_;
};

} // namespace vorlen
