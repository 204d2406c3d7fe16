#pragma once

#include "FileCommands.h"
#include "GeneratorAdaptor.h"
#include "SequenceModel.h"

#include <QString>

namespace vorlen {

// What ON and the calls that change the editor wait for: a file loading into the editor.
GeneratorAdaptor::BusyReason loadingReason(const FileCommands& files);

// The sequence generator on the session bus, interface <prefix>.Vorlen: the generator's calls (ON/OFF,
// the high and low buttons), the same engine calls as the keypad and the toolbar, and the same file code as
// the file buttons, with a path in place of the dialog (an absolute path). What a run locks is refused with
// <prefix>.Error.Running while it lasts; ON and the file calls with <prefix>.Error.Busy while a file loads,
// and every call while a modal dialog of the program is open.
class BusAdaptor : public GeneratorAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", BUS_INTERFACE)
    Q_PROPERTY(QString Port READ port)
    Q_PROPERTY(uint StepMs READ stepMs)
    Q_PROPERTY(QString Sequence READ sequence)
    Q_PROPERTY(QString RunMode READ runMode)
    Q_PROPERTY(QString Source READ source)
    Q_PROPERTY(uint Step READ step)
    Q_PROPERTY(uint Length READ length)
    Q_PROPERTY(QString FileName READ fileName)

public:
    // Lives as a child of `context`; the model outlives it.
    BusAdaptor(BusContext& context, SequenceModel& model);

    QString port() const { return context().portState(); }
    uint stepMs() const { return static_cast<uint>(engine_.periodMs().toInt()); }
    // The document's text, a line break as "\n".
    QString sequence() const;
    QString runMode() const;
    QString source() const;
    uint step() const { return static_cast<uint>(engine_.stepCounter().toInt()); }
    // As row l= counts it: a line break is two characters.
    uint length() const { return static_cast<uint>(engine_.sequenceLength()); }
    QString fileName() const { return files_.fileName(); }

public slots:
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

private:
    // False, and the call refused as busy, while a file is loading into the editor.
    bool notLoadingOrRefused() const;

    SequenceEngine& engine_;
    FileCommands& files_;
    SequenceDocument& document_;
};

} // namespace vorlen
