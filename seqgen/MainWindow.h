#pragma once

#include "DigitDisplay.h"
#include "FileButtons.h"
#include "FileDialogs.h"
#include "Glyphs.h"
#include "InstrumentWindow.h"
#include "Keypad.h"
#include "SequenceEdit.h"
#include "SequenceModel.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace vorlen {

// The sequence generator's main window: toolbar, sequence editor, the red t/l/s display, keypad and
// OFF/ON: a view of the generator's model. It builds the controls at their pixel positions, draws the
// model's rows, shows its document in the editor, forwards every click to the engine and the file
// buttons, and mirrors the engine's state and the loading of a file onto its controls. Creating the
// window opens the port (the engine's start-up); closing it runs the shutdown.
class MainWindow : public InstrumentWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 306;
    static constexpr int kClientHeight = 263;

    // comPort: 1 or 2, for the caption. The model outlives the window. dialogs: the file dialogs and
    // error box; null for Qt's own.
    MainWindow(int comPort, SequenceModel& model, FileDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    const GlyphStrip& glyphs() const { return glyphs_; }
    SequenceEdit* textEdit() const { return textEdit_; }

protected:
    bool shutDownForClose() override;

private:
    void buildToolBar();
    void buildDisplay();
    void buildOnOffPanel();
    void connectControls();
    void mirrorState();

    GlyphStrip glyphs_;
    SequenceEngine& engine_;
    FileCommands& files_;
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
    FileButtons* fileButtons_ = nullptr;
};

} // namespace vorlen
