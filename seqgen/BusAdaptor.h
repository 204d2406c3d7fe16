#pragma once

#include "BusContext.h"
#include "FileCommands.h"
#include "SequenceEngine.h"

#include <QDBusAbstractAdaptor>
#include <QString>
#include <functional>

namespace vorlen {

// The sequence generator on the session bus, interface <prefix>.Vorlen: the same engine calls as
// the keypad, the toolbar and ON/OFF, and the same file code as the file buttons, with a path in
// place of the dialog (an absolute path). What a run locks is refused with <prefix>.Error.Running
// while it lasts; ON and the file calls with <prefix>.Error.Busy while a file loads, and every call
// while a modal dialog of the program is open.
class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint StepMs READ stepMs)
    Q_PROPERTY(QString Sequence READ sequence)
    Q_PROPERTY(QString RunMode READ runMode)
    Q_PROPERTY(QString Source READ source)
    Q_PROPERTY(uint Step READ step)
    Q_PROPERTY(uint Length READ length)
    Q_PROPERTY(QString FileName READ fileName)

public:
    // Lives as a child of `context`; the engine, the file code and the editor outlive it.
    BusAdaptor(BusContext& context, SequenceEngine& engine, FileCommands& files, SequenceDocument& editor);
    ~BusAdaptor() override;

    bool running() const { return engine_.running(); }
    QString port() const { return context_.portState(); }
    uint stepMs() const { return static_cast<uint>(engine_.periodMs().toInt()); }
    // The editor's text, a line break as "\n".
    QString sequence() const;
    QString runMode() const;
    QString source() const;
    uint step() const { return static_cast<uint>(engine_.stepCounter().toInt()); }
    // As row l= counts it: a line break is two characters.
    uint length() const { return static_cast<uint>(engine_.sequenceLength()); }
    QString fileName() const { return files_.fileName(); }

public slots:
    void On();
    void Off();
    void High();
    void Low();
    // 0 as "Del"; 1 to 3600000 as "Del" and the digits typed.
    void SetStepMs(uint ms);
    // "\n", "\r\n" and "\r" each become one line break of the editor; at most
    // SequenceFile::maxCharacters characters, so counted.
    void SetSequence(const QString& text);
    void SetRunMode(const QString& mode);  // "single" or "loop"
    void SetSource(const QString& source); // "stored" or "random"
    void New();
    void Open(const QString& path);
    void Save(const QString& path);

signals:
    // A run is over: a single run reached its end, or OFF.
    void RunEnded();

private:
    void stateChanged();
    // False, and the call refused as busy, while a file is loading into the editor.
    bool notLoadingOrRefused() const;

    BusContext& context_;
    SequenceEngine& engine_;
    FileCommands& files_;
    SequenceDocument& editor_;
    // The window's own reaction to a change of the engine's state, which runs first.
    std::function<void()> mirrorState_;
    bool wasRunning_ = false;
};

} // namespace vorlen
