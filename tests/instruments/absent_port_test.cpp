// Every generator on a port that cannot be opened (absent, or held by another program): the
// program runs as it would with the port, on its display, its timers and its line player, while no line
// operation takes effect and nothing fails.

#include "Keys.h"
#include "PeriodEngine.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "SequenceEngine.h"
#include "WaveEngine.h"
#include "sim/SimEditor.h"
#include "sim/SimField.h"
#include "sim/VirtualRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

struct Generator {
    const char* name;
    // Starts the generator, drives the signal high by hand, runs it a while and shuts it down,
    // checking on the way that it goes on as usual.
    std::function<void(RecordingLines&, VirtualTime&, LinePlayer&)> play;
};

PRINT_ROW_BY_NAME(Generator)

void playVorlen(RecordingLines& lines, VirtualTime& time, LinePlayer& player) {
    SimField period{8}, length{7}, step{7};
    SimEditor editor;
    vorlen::SequenceEngine engine{lines, time, time, player, period, length, step, editor};
    editor.onChange = [&] { engine.sequenceChanged(); };
    engine.startUp();
    editor.type(QStringLiteral("0101"));
    engine.setSignalHigh();
    engine.turnOn();
    time.advance(3s);
    EXPECT_EQ(step.shown(), QStringLiteral("      3"));
    time.advance(2s);
    EXPECT_FALSE(engine.onDown()) << "the single run ended on its own";
    engine.shutDown();
}

void playPulmark(RecordingLines& lines, VirtualTime& time, LinePlayer& player) {
    SimField period{3, true, QStringLiteral("0")}, frequency{8, true, QStringLiteral("0")},
        duty{2, true, QStringLiteral("50")};
    pulmark::WaveEngine engine{lines, time, time, player, period, frequency, duty, QStringLiteral(",")};
    engine.startUp();
    typeKeys(engine, "5");
    engine.setSignalHigh();
    time.post(20ms, [&] { engine.turnOff(); });
    engine.turnOn();
    EXPECT_EQ(time.advanceWhile([&] { return engine.running(); }, 50us, 1min), 24ms)
        << "the wave kept its timing and stopped at its cycle's end";
    EXPECT_TRUE(engine.requestClose());
}

void playLunnick(RecordingLines& lines, VirtualTime& time, LinePlayer& player) {
    SimField display(4);
    lunnick::PeriodEngine engine(lines, time, time, player, display);
    engine.startUp();
    typeKeys(engine, "2");
    engine.setSignalHigh();
    engine.turnOn();
    time.advance(2500ms);
    EXPECT_EQ(engine.phase().text(), QStringLiteral("0")) << "two 1 s halves done, the third under way";
    time.advance(1000ms);
    EXPECT_EQ(engine.phase().text(), QStringLiteral("1"));
    engine.turnOff();
    engine.shutDown();
    EXPECT_EQ(display.shown(), QStringLiteral("  02"));
}

class AbsentPort : public testing::TestWithParam<Generator> {};

TEST_P(AbsentPort, NoLineOperationTakesEffectAndTheProgramGoesOn) {
    VirtualRig rig;
    rig.lines.failOpen();
    GetParam().play(rig.lines, rig.time, rig.player);
    EXPECT_EQ(rig.lines.trace(), "");
    EXPECT_FALSE(rig.lines.isOpen());
    EXPECT_GT(rig.lines.ignored(), 0) << "the generator still drove its lines";
}

INSTANTIATE_TEST_SUITE_P(Generators, AbsentPort,
                         testing::Values(Generator{"vorlen", playVorlen}, Generator{"pulmark", playPulmark},
                                         Generator{"lunnick", playLunnick}),
                         RowName());

} // namespace
