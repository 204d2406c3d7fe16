// The sequence generator driven through its bus adaptor, as a script would: on a private session
// bus, the model (and the window beside it) on simulated lines and virtual time, the client a second
// connection of this process.

#include "BusAdaptor.h"
#include "BusContext.h"
#include "FileDialogs.h"
#include "MainWindow.h"
#include "PanelProbe.h"
#include "PrivateBus.h"
#include "QtFileDialogs.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "SequenceFile.h"
#include "sim/VirtualRig.h"

#include <QApplication>
#include <QDBusPendingCall>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString ok;
const QString kFile = QStringLiteral("org.benchinstruments.Error.File");
const QColor kRed(255, 0, 0);

// The toolbar's dialogs are never asked by the bus; an error box it showed is recorded.
class NoDialogs final : public vorlen::FileDialogs {
public:
    vorlen::FileChoice openSequence(const QString&) override { return {}; }
    vorlen::FileChoice saveSequence(const QString&) override { return {}; }
    void showError(const QString&, const QString& text) override { boxes.push_back(text); }
    QStringList boxes;
};

// The model and its adaptor on the bus; with the main window beside them, as the program has them, where
// a test looks at the window too. Without it, the model starts up on its own.
struct Instrument : VirtualRig {
    explicit Instrument(bool withWindow = true) : window(startUp(withWindow)) {
        if (window)
            probe = std::make_unique<PanelProbe>(PanelProbe(*window, window->glyphs())
                                                     .withFixed(dots::t, kRed, u't')
                                                     .withFixed(dots::equals, kRed, u'=')
                                                     .withFixed(dots::l, kRed, u'l')
                                                     .withFixed(dots::s, kRed, u's')
                                                     .withFixed(dots::blank, kRed, u'_'));
        EXPECT_TRUE(
            context.serve(bus.connect(QStringLiteral("vorlen-instrument")), QStringLiteral("Vorlen"), 1));
    }
    QString period() const { return probe->cells(3, 10); }
    QString length() const { return probe->cells(14, 20); }
    QString step() const { return probe->cells(24, 30); }
    bool down(const char* name) const { return probe->find<QAbstractButton>(name)->isChecked(); }
    std::string caption() const { return window->windowTitle().toStdString(); }

    vorlen::SequenceModel model{lines, time, time, player};
    NoDialogs dialogs;
    std::unique_ptr<vorlen::MainWindow> window;
    std::unique_ptr<PanelProbe> probe;
    PrivateBus bus;
    BusContext context;
    vorlen::BusAdaptor* adaptor = new vorlen::BusAdaptor(context, model);
    BusClient script{bus.connect(QStringLiteral("vorlen-script")),
                     QStringLiteral("org.benchinstruments.Vorlen.COM1"),
                     QStringLiteral("org.benchinstruments.Vorlen")};

private:
    std::unique_ptr<vorlen::MainWindow> startUp(bool withWindow) {
        if (withWindow)
            return std::make_unique<vorlen::MainWindow>(1, model, &dialogs);
        model.engine.startUp();
        return nullptr;
    }
};

struct SetterCase {
    const char* name;
    const char* method;
    QVariant argument;
    QString error; // empty: the call succeeds
    const char* property;
    QVariant value; // the property after the call
    QString period; // rows t= and l= after the call
    QString length;
};

PRINT_ROW_BY_NAME(SetterCase)

class SequenceBusSetters : public testing::TestWithParam<SetterCase> {};

// From start-up, with "01" typed into the editor.
TEST_P(SequenceBusSetters, SetAsTypedOrRefusedWithNothingChanged) {
    const SetterCase& c = GetParam();
    Instrument i;
    i.window->textEdit()->setPlainText(QStringLiteral("01"));

    EXPECT_EQ(i.script.callError(QString::fromLatin1(c.method), {c.argument}), c.error);
    EXPECT_EQ(i.script.property(QString::fromLatin1(c.property)), c.value);
    EXPECT_EQ(i.period(), c.period);
    EXPECT_EQ(i.length(), c.length);
    EXPECT_EQ(i.down("ToolButton9"), i.script.property("RunMode") == QVariant(QStringLiteral("single")));
    EXPECT_EQ(i.down("ToolButton12"), i.script.property("Source") == QVariant(QStringLiteral("stored")));
    EXPECT_EQ(i.lines.trace(), "open S0 I1") << "no line moves";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SequenceBusSetters,
    testing::Values(SetterCase{"step 250 as typed after Del", "SetStepMs", 250u, ok, "StepMs", 250u,
                               "    0250", "      2"},
                    SetterCase{"step 3600000 fills the row", "SetStepMs", 3600000u, ok, "StepMs", 3600000u,
                               "03600000", "      2"},
                    SetterCase{"step 0 is Del", "SetStepMs", 0u, ok, "StepMs", 0u, "       0", "      2"},
                    SetterCase{"step 3600001 refused", "SetStepMs", 3600001u, kInvalidArgs, "StepMs", 1000u,
                               "    1000", "      2"},
                    SetterCase{"loop run", "SetRunMode", QStringLiteral("loop"), ok, "RunMode",
                               QStringLiteral("loop"), "    1000", "      2"},
                    SetterCase{"single run", "SetRunMode", QStringLiteral("single"), ok, "RunMode",
                               QStringLiteral("single"), "    1000", "      2"},
                    SetterCase{"unknown run mode refused", "SetRunMode", QStringLiteral("twice"),
                               kInvalidArgs, "RunMode", QStringLiteral("single"), "    1000", "      2"},
                    SetterCase{"random bits", "SetSource", QStringLiteral("random"), ok, "Source",
                               QStringLiteral("random"), "    1000", "      2"},
                    SetterCase{"unknown source refused", "SetSource", QStringLiteral("file"), kInvalidArgs,
                               "Source", QStringLiteral("stored"), "    1000", "      2"},
                    SetterCase{"a line break counts two", "SetSequence", QStringLiteral("01\n10"), ok,
                               "Length", 6u, "    1000", "      6"},
                    SetterCase{"CR LF is one line break", "SetSequence", QStringLiteral("01\r\n10"), ok,
                               "Sequence", QStringLiteral("01\n10"), "    1000", "      6"},
                    SetterCase{"an empty sequence", "SetSequence", QString(), ok, "Length", 0u, "    1000",
                               "      0"}),
    RowName());

TEST(SequenceBus, RunsASequenceAScriptSetAndLocksWhatTheWindowLocks) {
    Instrument i;
    ASSERT_EQ(i.script.callError("SetSequence", {QStringLiteral("0110")}), ok);
    ASSERT_EQ(i.script.callError("SetStepMs", {10u}), ok);
    ASSERT_EQ(i.script.callError("On"), ok);
    EXPECT_TRUE(i.down("SpeedButton1"));
    EXPECT_TRUE(i.script.property("Running").toBool());

    const std::pair<const char*, QVariant> locked[] = {{"SetStepMs", 20u},
                                                       {"SetSequence", QStringLiteral("1")},
                                                       {"SetRunMode", QStringLiteral("loop")},
                                                       {"SetSource", QStringLiteral("random")},
                                                       {"Open", QStringLiteral("/tmp/x.vrl")},
                                                       {"Save", QStringLiteral("/tmp/x.vrl")}};
    for (const auto& [method, argument] : locked)
        EXPECT_EQ(i.script.callError(method, {argument}), kRunning) << method;
    for (const char* method : {"New", "High", "Low"})
        EXPECT_EQ(i.script.callError(method), kRunning) << method;
    EXPECT_EQ(i.script.property("Sequence").toString(), "0110");
    EXPECT_EQ(i.script.property("StepMs").toUInt(), 10u);

    i.time.advance(20ms);
    EXPECT_EQ(i.script.property("Step").toUInt(), 2u);
    EXPECT_EQ(i.step(), "      2");
    EXPECT_TRUE(i.script.emitted.empty());
    i.time.advance(30ms); // the end step ends the single run
    EXPECT_FALSE(i.script.property("Running").toBool());
    EXPECT_TRUE(i.down("SpeedButton2"));
    EXPECT_EQ(i.lines.signalTrace(), "0"
                                     "0"
                                     "1"
                                     "0"
                                     "10");
    ASSERT_TRUE(waitFor([&] { return !i.script.emitted.empty(); }));
    EXPECT_EQ(i.script.emitted.front().member(), "RunEnded");

    ASSERT_EQ(i.script.callError("High"), ok);
    ASSERT_EQ(i.script.callError("SetRunMode", {QStringLiteral("loop")}), ok);
    ASSERT_EQ(i.script.callError("On"), ok);
    i.time.advance(100ms);
    ASSERT_EQ(i.script.callError("Off"), ok);
    EXPECT_FALSE(i.script.property("Running").toBool());
    ASSERT_TRUE(waitFor([&] { return i.script.emitted.size() == 2; })) << "OFF ends a loop run";
    EXPECT_EQ(i.script.emitted.back().member(), "RunEnded");
}

TEST(SequenceBus, FilesAsTheToolbarsButtonsWithAPathForTheDialogAndNoBox) {
    Instrument i;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seq.vrl"));
    EXPECT_EQ(i.script.property("FileName").toString(), "");

    ASSERT_EQ(i.script.callError("SetSequence", {QStringLiteral("0101\n1")}), ok);
    ASSERT_EQ(i.script.callError("Save", {path}), ok);
    EXPECT_EQ(i.caption(), "Vorlen - seq.vrl");
    EXPECT_EQ(i.script.property("FileName").toString(), path);

    ASSERT_EQ(i.script.callError("New"), ok);
    EXPECT_EQ(i.caption(), "Vorlen");
    EXPECT_EQ(i.script.property("FileName").toString(), "");
    EXPECT_EQ(i.script.property("Length").toUInt(), 0u);
    EXPECT_EQ(i.length(), "      0");

    ASSERT_EQ(i.script.callError("Open", {path}), ok);
    EXPECT_EQ(i.script.property("Sequence").toString(), "0101\n1");
    EXPECT_EQ(i.length(), "      7");
    EXPECT_EQ(i.caption(), "Vorlen - seq.vrl");

    const QString missing = dir.filePath(QStringLiteral("none.vrl"));
    QDBusMessage reply = i.script.call("Open", {missing});
    EXPECT_EQ(reply.errorName(), kFile);
    EXPECT_EQ(reply.errorMessage(), "Cannot open file " + missing + ".");
    const QString unwritable = dir.filePath(QStringLiteral("no/such/folder.vrl"));
    reply = i.script.call("Save", {unwritable});
    EXPECT_EQ(reply.errorName(), kFile);
    EXPECT_EQ(reply.errorMessage(), "Cannot create file " + unwritable + ".");
    EXPECT_TRUE(i.dialogs.boxes.isEmpty()) << "a script's failure shows no box";
    EXPECT_EQ(i.caption(), "Vorlen - seq.vrl") << "a failed file operation leaves the caption";
    EXPECT_EQ(i.script.property("Sequence").toString(), "0101\n1") << "and the editor";
}

// Announcing the sequence keeps no copy of the editor's text: with one, the next key would copy the whole
// text, and a key in a sequence of megabytes would hold the window up.
TEST(SequenceBus, AnnouncingTheSequenceLeavesTheEditorsTextUnshared) {
    Instrument i(false);
    for (const QString& text : {QStringLiteral("0110"), QStringLiteral("01101")}) {
        ASSERT_EQ(i.script.callError("SetSequence", {text}), ok);
        EXPECT_TRUE(waitFor([&] { return i.script.lastAnnounced("Sequence") == text; }));
        EXPECT_TRUE(i.model.document.text().text().isDetached());
    }
}

// A long sequence is not sent at every key: past the longest text announced with its value, a change
// names Sequence among the invalidated properties, and Get still returns it whole.
TEST(SequenceBus, ALongSequenceIsAnnouncedAsInvalidatedAndReadWhole) {
    Instrument i(false);
    const QString longest(PropertyPublisher::kLongestAnnouncedText, u'1');
    ASSERT_EQ(i.script.callError("SetSequence", {longest}), ok);
    ASSERT_TRUE(waitFor([&] { return i.script.lastAnnounced("Sequence") == longest; })) << "sent whole";
    ASSERT_TRUE(i.script.invalidated.isEmpty());

    i.model.document.setSelection(longest.size(), longest.size());
    ASSERT_TRUE(i.model.document.insertText(QStringLiteral("0")));
    ASSERT_TRUE(waitFor([&] { return i.script.lastAnnounced("Length").toLongLong() == longest.size() + 1; }));
    EXPECT_EQ(i.script.invalidated, QStringList{QStringLiteral("Sequence")});
    EXPECT_TRUE(i.script.lastAnnounced("Sequence") == longest) << "no value sent past the limit";
    EXPECT_TRUE(i.script.property("Sequence").toString() == longest + u'0');
}

// A script's paths name their files on their own: a relative one would depend on the folder the
// program was started in. Over the size limit is invalid as well; neither changes anything.
TEST(SequenceBus, RelativePathsAndOversizedSequencesAreInvalid) {
    Instrument i;
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.vrl"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(vorlen::SequenceFile::maxFileBytes + 1));
    file.close();
    // A file the relative name would find in the working folder.
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile(QStringLiteral("rel.vrl")).open(QIODevice::WriteOnly);
    ASSERT_EQ(i.script.callError("SetSequence", {QStringLiteral("0110")}), ok);

    const std::pair<const char*, QVariant> invalid[] = {
        {"Open", QStringLiteral("rel.vrl")},
        {"Save", QStringLiteral("new.vrl")},
        {"Open", QString()},
        {"Open", huge},
        {"SetSequence", QString(vorlen::SequenceFile::maxCharacters + 1, u'1')},
        {"SetSequence", QString(vorlen::SequenceFile::maxCharacters, u'1') + QStringLiteral("\r\n")},
    };
    for (const auto& [method, argument] : invalid)
        EXPECT_EQ(i.script.callError(method, {argument}), kInvalidArgs) << method;
    QDir::setCurrent(workingFolder);
    EXPECT_EQ(i.script.property("Sequence").toString(), "0110");
    EXPECT_EQ(i.caption(), "Vorlen COM1");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.vrl"))));
    EXPECT_TRUE(i.dialogs.boxes.isEmpty());

    // The longest sequence is taken.
    EXPECT_EQ(i.script.callError("SetSequence", {QString(vorlen::SequenceFile::maxCharacters, u'1')}), ok);
    EXPECT_EQ(i.script.property("Length").toUInt(), vorlen::SequenceFile::maxCharacters);
}

// While a file loads, ON and whatever would change the editor wait for it: they are refused as busy,
// and the Open's own reply comes once the file is in.
TEST(SequenceBus, OnAndTheFileCallsAreBusyWhileAFileLoads) {
    Instrument i;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.vrl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.write(QByteArray(10 << 20, '1')));
    file.close();
    // The script's connection, sending the Open without waiting for its reply.
    QDBusConnection connection(QStringLiteral("vorlen-script"));
    QDBusMessage open = QDBusMessage::createMethodCall(
        QStringLiteral("org.benchinstruments.Vorlen.COM1"), QStringLiteral("/Instrument"),
        QStringLiteral("org.benchinstruments.Vorlen"), QStringLiteral("Open"));
    open.setArguments({path});
    QDBusPendingCall opening = connection.asyncCall(open);
    ASSERT_TRUE(waitFor([&] { return i.model.files.loading(); }));

    const std::pair<const char*, QVariantList> busy[] = {{"On", {}},
                                                         {"New", {}},
                                                         {"Open", {path}},
                                                         {"Save", {dir.filePath(QStringLiteral("x.vrl"))}},
                                                         {"SetSequence", {QStringLiteral("1")}}};
    for (const auto& [method, arguments] : busy)
        EXPECT_EQ(i.script.callError(method, arguments), kBusy) << method;
    EXPECT_TRUE(i.model.files.loading()) << "the load outlasted the calls";
    EXPECT_FALSE(i.script.property("Running").toBool());

    ASSERT_TRUE(waitFor([&] { return opening.isFinished(); }, 30000));
    EXPECT_FALSE(opening.isError()) << opening.error().message().toStdString();
    EXPECT_EQ(i.script.property("Length").toUInt(), 10u << 20);
    EXPECT_EQ(i.caption(), "Vorlen - large.vrl");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.vrl"))));
    EXPECT_EQ(i.script.callError("On"), ok);
}

// A call that comes while the program's own modal box is open (its event loop delivers it) is
// refused as busy and changes nothing, on every method; once the box is closed, calls work again.
TEST(SequenceBus, EveryCallIsBusyWhileAModalDialogIsOpen) {
    Instrument i;
    QTemporaryDir dir;
    const std::pair<const char*, QVariantList> calls[] = {
        {"On", {}},
        {"Off", {}},
        {"High", {}},
        {"Low", {}},
        {"SetStepMs", {20u}},
        {"SetSequence", {QStringLiteral("1")}},
        {"SetRunMode", {QStringLiteral("loop")}},
        {"SetSource", {QStringLiteral("random")}},
        {"New", {}},
        {"Open", {dir.filePath(QStringLiteral("none.vrl"))}},
        {"Save", {dir.filePath(QStringLiteral("x.vrl"))}}};
    std::vector<QString> errors;
    QTimer::singleShot(0, [&] {
        for (const auto& [method, arguments] : calls)
            errors.push_back(i.script.callError(method, arguments));
        QApplication::activeModalWidget()->close();
    });
    // The error box the file buttons show, as the program shows it.
    vorlen::QtFileDialogs(i.window.get())
        .showError(QStringLiteral("Vorlen"), QStringLiteral("Cannot open file x."));

    ASSERT_EQ(errors.size(), std::size(calls));
    for (std::size_t k = 0; k < errors.size(); ++k)
        EXPECT_EQ(errors[k], kBusy) << calls[k].first;
    EXPECT_EQ(i.lines.trace(), "open S0 I1") << "no line moved";
    EXPECT_EQ(i.script.property("StepMs").toUInt(), 1000u);
    EXPECT_EQ(i.script.property("Sequence").toString(), "");
    EXPECT_EQ(i.script.property("RunMode").toString(), "single");
    EXPECT_EQ(i.script.property("Source").toString(), "stored");
    EXPECT_EQ(i.caption(), "Vorlen COM1");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.vrl"))));
    EXPECT_EQ(i.script.callError("SetStepMs", {20u}), ok);
}

} // namespace
