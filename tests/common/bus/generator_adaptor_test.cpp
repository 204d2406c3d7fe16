// The Generator interface, the same for the three generators: a script drives any of them with On,
// Off, High and Low, reads Running and hears RunEnded, with no knowledge of which one it is.

#include "BusContext.h"
#include "GeneratorAdaptor.h"
#include "PeriodModel.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "SequenceEngine.h"
#include "WaveModel.h"
#include "sim/SimEditor.h"
#include "sim/SimField.h"
#include "sim/VirtualRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// What callError() gives for a call that was accepted; a refused one gives an error such as
// kRunning or kBusy.
const QString ok;

// One generator on virtual time, served with only the Generator interface.
struct Served : VirtualRig {
    // The fixture deletes each generator through a unique_ptr<Served>, which is undefined
    // behaviour without a virtual destructor.
    virtual ~Served() = default;
    // As a base member it is built before the model or engine of the derived struct and destroyed
    // after it, so the constructors below can hand it to their adaptor.
    BusContext context;
};

// Entry typed so that ON starts a run that OFF ends at once or within a few ms.
struct Pulmark final : Served {
    Pulmark() {
        model.engine.startUp();
        typeOnKeypad(model.engine, 4);
        new GeneratorAdaptor(context, model.engine);
    }
    pulmark::WaveModel model{lines, time, time, player};
};

struct Lunnick final : Served {
    Lunnick() {
        model.engine.startUp();
        typeOnKeypad(model.engine, 1);
        new GeneratorAdaptor(context, model.engine);
    }
    lunnick::PeriodModel model{lines, time, time, player};
};

struct Vorlen final : Served {
    Vorlen() {
        // Set before the text is typed, so that a change notice raised by typing already finds its
        // way to the engine. The lambda holds this, so a Vorlen must stay where it was built.
        editor.onChange = [this] { engine.sequenceChanged(); };
        engine.startUp();
        editor.type(QStringLiteral("0110"));
        engine.selectLoopRun();
        typeOnKeypad(engine, 2);
        // The reason is passed as a function, not as a string: busy is read when ON asks, so a
        // test can change it after the adaptor exists.
        new GeneratorAdaptor(context, engine, [this] { return busy; });
    }
    // What ON is refused for, as a file loading into the editor would; empty for nothing.
    QString busy;
    SimField period{8};
    SimField length{7};
    SimField step{7};
    SimEditor editor;
    // Declared last because it is built from the three fields and the editor: members are
    // initialised in the order of declaration and destroyed in reverse.
    vorlen::SequenceEngine engine{lines, time, time, player, period, length, step, editor};
};

struct GeneratorCase {
    const char* name;
    // A factory rather than an object, so that SetUp() builds a fresh generator for each test
    // instead of sharing one made when the rows are listed.
    std::function<std::unique_ptr<Served>()> make;
};

PRINT_ROW_BY_NAME(GeneratorCase)

class GeneratorOnTheBus : public testing::TestWithParam<GeneratorCase> {
protected:
    void SetUp() override {
        // All three are served under the same name, "Any" with port 1, which gives the
        // org.benchinstruments.Any.COM1 that the script calls. A failed assertion here keeps the
        // test body from running.
        generator = GetParam().make();
        ASSERT_TRUE(
            generator->context.serve(bus.connect(QStringLiteral("generator")), QStringLiteral("Any"), 1));
    }

    // Must come first: the initialiser of script connects through it, and it outlives both the
    // generator and the script.
    PrivateBus bus;
    std::unique_ptr<Served> generator;
    BusClient script{bus.connect(QStringLiteral("script")), QStringLiteral("org.benchinstruments.Any.COM1"),
                     QStringLiteral("org.benchinstruments.Generator")};
};

TEST_P(GeneratorOnTheBus, OnRunsOffEndsAndARunLocksHighAndLow) {
    Served& g = *generator;
    // With no run in progress High and Low set the signal line directly, and neither counts as a
    // run.
    ASSERT_EQ(script.callError("High"), ok);
    EXPECT_TRUE(g.lines.signal());
    ASSERT_EQ(script.callError("Low"), ok);
    EXPECT_FALSE(g.lines.signal());
    EXPECT_FALSE(script.property("Running").toBool());

    ASSERT_EQ(script.callError("On"), ok);
    EXPECT_TRUE(script.property("Running").toBool());
    // Reading the property is a call with an answer, but the announcement is a signal that arrives
    // in its own time, so it has to be waited for.
    EXPECT_TRUE(waitFor([&] { return script.lastAnnounced("Running") == QVariant(true); }));
    for (const char* locked : {"High", "Low"})
        EXPECT_EQ(script.callError(locked), kRunning) << locked;
    g.time.advance(1ms);
    EXPECT_TRUE(script.emitted.empty()) << "no run has ended";

    ASSERT_EQ(script.callError("Off"), ok);
    // OFF may let the generator finish what it is playing, so virtual time moves on in steps of 1
    // ms until Running is false, for 10 s at most. The check after it tells a real end from a
    // spent limit.
    g.time.advanceWhile([&] { return script.property("Running").toBool(); }, 1ms, 10s);
    EXPECT_FALSE(script.property("Running").toBool());
    ASSERT_TRUE(waitFor([&] { return !script.emitted.empty(); }));
    EXPECT_EQ(script.emitted.size(), 1u);
    EXPECT_EQ(script.emitted.front().member(), "RunEnded");
    EXPECT_TRUE(waitFor([&] { return script.lastAnnounced("Running") == QVariant(false); }));
    EXPECT_EQ(script.callError("High"), ok) << "unlocked once the run has ended";
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratorOnTheBus,
                         testing::Values(GeneratorCase{"Pulmark", [] { return std::make_unique<Pulmark>(); }},
                                         GeneratorCase{"Lunnick", [] { return std::make_unique<Lunnick>(); }},
                                         GeneratorCase{"Vorlen", [] { return std::make_unique<Vorlen>(); }}),
                         RowName());

// A plain TEST without the fixture, since the busy reason exists for Vorlen alone. The bus is
// declared first so that it outlives the generator and the script.
TEST(GeneratorOnTheBus, OnIsRefusedAsBusyForTheGeneratorsOwnReasonAndRunsOnceItIsGone) {
    PrivateBus bus;
    Vorlen g;
    ASSERT_TRUE(g.context.serve(bus.connect(QStringLiteral("generator")), QStringLiteral("Vorlen"), 1));
    BusClient script{bus.connect(QStringLiteral("script")),
                     QStringLiteral("org.benchinstruments.Vorlen.COM1"),
                     QStringLiteral("org.benchinstruments.Generator")};
    g.busy = QStringLiteral("Not while a file is loading");
    EXPECT_EQ(script.callError("On"), kBusy);
    // A refused ON must leave the engine idle, not merely return an error.
    EXPECT_FALSE(g.engine.running());
    g.busy.clear();
    EXPECT_EQ(script.callError("On"), ok);
    EXPECT_TRUE(g.engine.running());
}

} // namespace
