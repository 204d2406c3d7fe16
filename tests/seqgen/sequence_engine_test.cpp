#include "Keys.h"
#include "LineTrace.h"
#include "RowNames.h"
#include "SequenceEngine.h"
#include "SequenceSteps.h"
#include "sim/SimEditor.h"
#include "sim/SimField.h"
#include "sim/VirtualRig.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using vorlen::SequenceEngine;

namespace {

// A field that also keeps the value it shows after every write that is not a blanking.
class HistoryField final : public SimField {
public:
    using SimField::SimField;
    void write(QStringView text) override {
        SimField::write(text);
        if (text != blankText(cellCount()))
            history.push_back(trimmed().toStdString());
    }
    std::vector<std::string> history;
};

// The generator as the program wires it, on virtual time with recording lines.
struct Generator : VirtualRig {
    SimField period{8};
    SimField length{7};
    HistoryField step{7};
    SimEditor editor;
    SequenceEngine engine{lines, time, time, player, period, length, step, editor};

    explicit Generator(const QString& text = {}) {
        editor.onChange = [this] { engine.sequenceChanged(); };
        engine.startUp();
        if (!text.isEmpty())
            editor.type(text);
    }
    // The signal line's level at the end of each of the next n periods of `periodMs`.
    std::string levels(int n, std::chrono::milliseconds periodMs) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            time.advance(periodMs);
            out += lines.signal() ? '1' : '0';
        }
        return out;
    }
};

} // namespace

TEST(SequenceEngine, StartUpOpensThePortAndShowsTheInitialValues) {
    Generator g;
    EXPECT_EQ(g.lines.trace(), "open S0 I1");
    EXPECT_EQ(g.period.shown(), QString("    1000"));
    EXPECT_EQ(g.length.shown(), QString("      0"));
    EXPECT_EQ(g.step.shown(), QString("      0"));
    EXPECT_FALSE(g.engine.onDown());
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_TRUE(g.engine.singleRunDown());
    EXPECT_TRUE(g.engine.storedSequenceDown());
}

// Single run of "001201" at 1000 ms: each step at its second, the pulse of "2", the end step's
// short high, the indicator following the clock's seconds, and the step row counting to 7 then 0. At
// 7 s the indicator tick due at that moment comes before the end step's report reaches the engine.
TEST(SequenceEngine, WorkedExampleSingleRun) {
    Generator g(QStringLiteral("001201"));
    g.lines.clear();
    g.step.history.clear();
    g.engine.turnOn();
    EXPECT_TRUE(g.engine.onDown());
    EXPECT_FALSE(g.engine.controlsEnabled());
    g.time.advance(10s);
    EXPECT_EQ(timedTrace(g.lines), "1000:S0 1000:I1 "
                                   "2000:I0 "
                                   "3000:S1 3000:I1 "
                                   "4000:S1 4000:S0 4000:I0 "
                                   "5000:I1 "
                                   "6000:S1 6000:I0 "
                                   "7000:S1 7000:S0 7000:I1 7000:I1");
    EXPECT_EQ(g.step.history, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "0"}));
    EXPECT_EQ(g.engine.secondsDigit().text(), QString("7")); // the digit the last indicator tick sampled
    EXPECT_FALSE(g.engine.onDown());
    EXPECT_TRUE(g.engine.controlsEnabled());
    EXPECT_FALSE(g.engine.running());
    EXPECT_FALSE(g.player.playing());
    EXPECT_FALSE(g.engine.indicatorTimer().isEnabled());
}

struct RunCase {
    const char* name;
    const char* text; // "\r\n" is a line break as the engine sees it
    bool loop;
    const char* levels; // the signal line at the end of each period after ON
    int endsAfter;      // periods until a single run ends by itself, 0 for runs that go on
};

PRINT_ROW_BY_NAME(RunCase)

class SequenceRuns : public testing::TestWithParam<RunCase> {};

TEST_P(SequenceRuns, PlayOneStepPerPeriod) {
    const RunCase& c = GetParam();
    Generator g(QString::fromLatin1(c.text));
    if (c.loop)
        g.engine.selectLoopRun();
    typeKeys(g.engine, "D10");
    g.engine.turnOn();
    const std::string expected = c.levels;
    std::string seen;
    int endedAfter = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        seen += g.levels(1, 10ms);
        if (endedAfter == 0 && !g.engine.onDown())
            endedAfter = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(endedAfter, c.endsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    SequenceEngine, SequenceRuns,
    testing::Values(RunCase{"LoopOf01IsLowOnceHighTwice", "01", true, "011011011", 0},
                    RunCase{"LoopOfNineZerosAndAOneTakesElevenPeriods", "0000000001", true,
                            "000000000110000000001100000000011", 0},
                    RunCase{"LoopOfOneStaysHigh", "1", true, "111111", 0},
                    RunCase{"LoopOfNothingStaysLow", "", true, "000000", 0},
                    RunCase{"SingleRunEndsOnePeriodAfterTheLastCharacter", "011", false, "0110000", 4},
                    RunCase{"LineBreakIsTwoLowSteps", "01\r\n10", false, "0100100000", 7},
                    RunCase{"OtherCharactersPlayAsZero", "1a1", false, "101000", 4},
                    RunCase{"SingleRunOfNothingEndsAtOnce", "", false, "000", 1}),
    RowName());

TEST(SequenceEngine, LoopOfNothingCountsStepsUntilOff) {
    Generator g;
    g.engine.selectLoopRun();
    g.engine.turnOn();
    g.time.advance(1s);
    EXPECT_EQ(g.engine.stepCounter().text(), QString("0"));
    g.time.advance(5s);
    EXPECT_EQ(g.engine.stepCounter().text(), QString("5"));
    EXPECT_EQ(g.step.shown(), QString("      5"));
}

TEST(SequenceEngine, LineBreaksCountTwiceInTheLengthRow) {
    Generator g;
    g.editor.type("0");
    EXPECT_EQ(g.length.shown(), QString("      1"));
    g.editor.type("01\r\n10");
    EXPECT_EQ(g.length.shown(), QString("      6"));
    g.editor.type("");
    EXPECT_EQ(g.length.shown(), QString("      0"));
    g.editor.type(QString(12'345'678, u'1'));
    EXPECT_EQ(g.length.shown(), QString("2345678"));
}

TEST(SequenceEngine, HighlightFollowsTheStepAndOffRemovesIt) {
    Generator g("0110");
    g.engine.turnOn();
    g.time.advance(2s);
    EXPECT_EQ(g.editor.selectionStart, 1);
    EXPECT_EQ(g.editor.selected(), QString("1"));
    g.time.advance(3s); // the end step selects past the text: nothing highlighted
    EXPECT_EQ(g.editor.selectionStart, 4);
    EXPECT_EQ(g.editor.selectionLength, 0);
    g.engine.turnOn();
    g.time.advance(1s);
    EXPECT_EQ(g.editor.selected(), QString("0"));
    g.engine.turnOff();
    EXPECT_EQ(g.editor.selectionStart, 0);
    EXPECT_EQ(g.editor.selectionLength, 0);
}

// The sequence is read once when a run starts: never per step, and never per key (a key in a sequence of
// megabytes would otherwise cost a copy of it).
TEST(SequenceEngine, OnlyTheStartOfARunReadsTheEditor) {
    Generator g(QString(100'000, u'0'));
    typeKeys(g.engine, "D1");
    g.editor.type(QString(100'001, u'0'));
    EXPECT_EQ(g.length.shown(), QString(" 100001"));
    EXPECT_EQ(g.editor.reads, 0);
    g.engine.turnOn();
    g.time.advance(1000ms);
    EXPECT_EQ(g.engine.stepCounter().text(), QString("1000"));
    EXPECT_EQ(g.editor.reads, 1);
}

TEST(SequenceEngine, RandomBitsAreTheSameAfterEveryStartAndGoOnAcrossRuns) {
    Generator g("1111");
    g.engine.selectRandomBits();
    g.engine.turnOn();
    std::string bits = g.levels(8, 1000ms);
    g.engine.turnOff();
    g.engine.turnOn();
    bits += g.levels(8, 1000ms);
    EXPECT_EQ(bits, "0010010000000100");
    // A random run leaves the stored sequence's state alone.
    EXPECT_EQ(g.engine.stepCounter().text(), QString("0"));
    EXPECT_EQ(g.engine.stepValue().text(), QString());
    EXPECT_EQ(g.step.shown(), QString("      0"));
    EXPECT_TRUE(g.engine.onDown());
}

struct KeyCase {
    const char* presses; // digits, 'D' for "Del"
    const char* value;
    const char* shown; // the period field's eight cells
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.presses;
}

class SequenceKeypad : public testing::TestWithParam<KeyCase> {};

TEST_P(SequenceKeypad, EntersThePeriod) {
    const KeyCase& c = GetParam();
    Generator g;
    typeKeys(g.engine, c.presses);
    EXPECT_EQ(g.engine.periodMs().text(), QString::fromLatin1(c.value));
    EXPECT_EQ(g.period.shown(), QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(SequenceEngine, SequenceKeypad,
                         testing::Values(KeyCase{"555", "1000555", " 1000555"},
                                         KeyCase{"5555", "0", "       0"},
                                         KeyCase{"D3600000", "03600000", "03600000"},
                                         KeyCase{"D36000000", "0", "       0"},
                                         KeyCase{"D3600001", "0", "       0"}, KeyCase{"D0", "0", "       0"},
                                         KeyCase{"D7", "07", "      07"}, KeyCase{"D250", "0250", "    0250"},
                                         KeyCase{"5555D12", "012", "     012"}),
                         RowName());

// The signal line just before and at the first step's moment.
std::string firstStep(Generator& g, std::chrono::milliseconds period) {
    std::string out;
    g.engine.turnOn();
    g.time.advance(period - 1us);
    out += g.lines.signalTrace();
    g.time.advance(1us);
    out += '|' + g.lines.signalTrace();
    g.engine.turnOff();
    g.lines.clear();
    return out;
}

TEST(SequenceEngine, EntryWithALeadingZeroRunsAtItsValue) {
    Generator g("1");
    typeKeys(g.engine, "D7");
    g.lines.clear();
    EXPECT_EQ(firstStep(g, 7ms), "|1");
    g.engine.selectRandomBits();
    EXPECT_EQ(firstStep(g, 7ms), "|0");
}

TEST(SequenceEngine, EmptyEntryRunsAtOneMillisecondAndTheDisplayKeepsIt) {
    Generator g("1");
    typeKeys(g.engine, "D");
    g.lines.clear();
    EXPECT_EQ(firstStep(g, 1ms), "|1");
    g.engine.selectRandomBits();
    EXPECT_EQ(firstStep(g, 1ms), "|0");
    g.engine.turnOn();
    EXPECT_EQ(g.period.shown(), QString("       1"));
    g.engine.turnOff();
    EXPECT_EQ(g.period.shown(), QString("       1"));
    EXPECT_EQ(g.engine.periodMs().text(), QString("0"));
}

TEST(SequenceEngine, SecondOnChangesNothing) {
    Generator g("0101");
    g.engine.turnOn();
    g.time.advance(1500ms);
    g.lines.clear();
    g.engine.turnOn();
    EXPECT_EQ(g.lines.trace(), "");
    g.time.advance(499ms);
    EXPECT_EQ(g.engine.stepCounter().text(), QString("1"));
    g.time.advance(1ms); // still on the grid of the first ON
    EXPECT_EQ(g.engine.stepCounter().text(), QString("2"));
    EXPECT_EQ(g.lines.signalTrace(), "1");
}

// The step value left by the previous run does not swallow the first step of the next one.
TEST(SequenceEngine, EveryRunsFirstStepActs) {
    Generator g("1");
    g.engine.turnOn();
    g.time.advance(1s);
    g.engine.turnOff(); // step value stays "1", line low
    g.lines.clear();
    g.engine.turnOn();
    g.time.advance(1s);
    EXPECT_EQ(g.lines.signalTrace(), "1");

    Generator empty;
    empty.engine.turnOn();
    empty.time.advance(1s); // a single run of nothing ends, leaving "0"
    EXPECT_FALSE(empty.engine.onDown());
    empty.engine.turnOn();
    empty.time.advance(1s);
    EXPECT_FALSE(empty.engine.onDown());
}

TEST(SequenceEngine, OffMidRunRestoresTheRestingStateAndTheNextRunStartsOver) {
    Generator g("0110");
    g.engine.turnOn();
    g.time.advance(2s);
    g.lines.clear();
    g.engine.turnOff();
    EXPECT_EQ(g.lines.trace(), "I1 S0");
    EXPECT_EQ(g.step.shown(), QString("      0"));
    EXPECT_FALSE(g.engine.onDown());
    EXPECT_TRUE(g.engine.controlsEnabled());
    g.time.advance(5s);
    EXPECT_EQ(g.lines.trace(), "I1 S0");
    g.engine.turnOn();
    g.time.advance(1s);
    EXPECT_EQ(g.editor.selectionStart, 0);
    EXPECT_EQ(g.engine.stepCounter().text(), QString("1"));
}

TEST(SequenceEngine, HighAndLowButtonsDriveOnlyTheSignalLine) {
    Generator g;
    g.lines.clear();
    g.engine.setSignalHigh();
    g.engine.setSignalLow();
    g.engine.setSignalHigh();
    g.time.advance(10s);
    EXPECT_EQ(g.lines.trace(), "S1 S0 S1");
    g.engine.turnOff(); // OFF while idle lowers it again
    EXPECT_EQ(g.lines.trace(), "S1 S0 S1 I1 S0");
}

TEST(SequenceEngine, ModeButtonsAreRadioPairs) {
    Generator g;
    int changes = 0;
    QObject::connect(&g.engine, &vorlen::SequenceEngine::stateChanged, [&] { ++changes; });
    g.engine.selectLoopRun();
    g.engine.selectRandomBits();
    EXPECT_FALSE(g.engine.singleRunDown());
    EXPECT_FALSE(g.engine.storedSequenceDown());
    g.engine.selectRandomBits(); // already down: no change
    g.engine.selectSingleRun();
    g.engine.selectStoredSequence();
    EXPECT_TRUE(g.engine.singleRunDown());
    EXPECT_TRUE(g.engine.storedSequenceDown());
    EXPECT_EQ(changes, 4);
}

TEST(SequenceEngine, CloseDuringARunEndsItAndLeavesBothLinesLow) {
    Generator g("0101");
    g.engine.selectLoopRun();
    g.engine.turnOn();
    g.time.advance(2500ms);
    g.lines.clear();
    g.engine.shutDown();
    EXPECT_EQ(g.lines.trace(), "I0 S0 close");
    EXPECT_FALSE(g.engine.running());
    EXPECT_FALSE(g.engine.indicatorTimer().isEnabled());
    const auto stepsAtClose = g.engine.stepCounter().text();
    g.time.advance(10s);
    EXPECT_EQ(g.engine.stepCounter().text(), stepsAtClose);
    EXPECT_EQ(g.lines.ignored(), 0);

    // A random run ends with the window too: no bit is played on the closed port.
    Generator random;
    random.engine.selectRandomBits();
    random.engine.turnOn();
    random.time.advance(3500ms);
    random.lines.clear();
    random.engine.shutDown();
    EXPECT_FALSE(random.engine.running());
    random.time.advance(10s);
    EXPECT_EQ(random.lines.trace(), "I0 S0 close");
    EXPECT_EQ(random.lines.ignored(), 0);
}

TEST(SequenceEngine, PortVanishingMidRunLeavesTheRunGoingOn) {
    Generator g("0101");
    g.engine.turnOn();
    g.time.advance(2s);
    const auto recorded = g.lines.events().size();
    g.lines.vanish();
    g.time.advance(2s);
    EXPECT_EQ(g.step.shown(), QString("      4"));
    g.time.advance(1s);
    EXPECT_FALSE(g.engine.onDown());
    g.engine.shutDown();
    EXPECT_EQ(g.lines.events().size(), recorded);
    EXPECT_GT(g.lines.ignored(), 0);
}

// The GUI thread may be held up while the player goes on: the line keeps its times, and the engine
// still takes every step, in order, once the reports arrive.
TEST(SequenceEngine, LateReportsStillGiveEveryStepInOrder) {
    const auto run = [](bool blocked) {
        Generator g("0121");
        g.engine.selectLoopRun();
        typeKeys(g.engine, "D10");
        g.lines.clear();
        g.step.history.clear();
        g.engine.turnOn();
        if (blocked)
            g.time.waitUntil(g.time.now() + 75ms);
        g.time.advance(blocked ? 0ms : 75ms);
        return std::make_tuple(timedTrace(g.lines), g.step.history, g.editor.selectionStart,
                               g.engine.stepValue().text());
    };
    const auto [onTime, onTimeSteps, onTimeSelection, onTimeValue] = run(false);
    const auto [late, lateSteps, lateSelection, lateValue] = run(true);
    EXPECT_EQ(late, "10:S0 20:S1 30:S1 30:S0 40:S1 50:S1 60:S0 70:S1");
    EXPECT_EQ(late, onTime);
    EXPECT_EQ(lateSteps, (std::vector<std::string>{"1", "2", "3", "4", "5", "0", "1", "2"}));
    EXPECT_EQ(lateSteps, onTimeSteps);
    EXPECT_EQ(lateSelection, onTimeSelection);
    EXPECT_EQ(lateValue, onTimeValue);
}

// OFF on a step's moment, between steps, or while played steps wait for the GUI thread: the steps
// played before it are taken first, then OFF's own line operations, and nothing after them.
TEST(SequenceEngine, OffAtAnyMomentComesAfterThePlayedStepsAndEndsTheRun) {
    struct Case {
        const char* name;
        Nanos at;
        bool blocked;
        const char* trace;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"OnAStep", 20ms, false, "10:S1 20:S0 20:I1 20:S0", {"1", "2", "0"}},
        {"BetweenSteps", 25ms, false, "10:S1 20:S0 25:I1 25:S0", {"1", "2", "0"}},
        {"WhileStepsWait", 35ms, true, "10:S1 20:S0 30:S1 35:I1 35:S0", {"1", "2", "3", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Generator g("101");
        typeKeys(g.engine, "D10");
        g.lines.clear();
        g.step.history.clear();
        g.engine.turnOn();
        if (c.blocked)
            g.time.waitUntil(c.at);
        g.time.post(c.at, [&] { g.engine.turnOff(); });
        g.time.advanceTo(c.at);
        g.time.advance(100ms);
        EXPECT_EQ(timedTrace(g.lines), c.trace);
        EXPECT_EQ(g.step.history, c.steps);
        EXPECT_FALSE(g.engine.running());
        EXPECT_FALSE(g.player.playing());
    }

    // The random source goes on from the last bit played, whether or not it had been reported.
    Generator random;
    random.engine.selectRandomBits();
    typeKeys(random.engine, "D10");
    random.lines.clear();
    random.engine.turnOn();
    random.time.waitUntil(35ms);
    random.engine.turnOff();
    random.engine.turnOn();
    random.time.advance(50ms);
    EXPECT_EQ(random.lines.signalTrace(), "001"
                                          "0"
                                          "00100"); // bits 1-3, OFF, bits 4-8
}

// A bit the source handed out and the player dropped at a stop was never played: the next random run
// goes on from the last bit reported, and plays that one.
TEST(SequenceEngine, RandomRunsGoOnFromTheLastBitReportedNotTheLastTaken) {
    Generator g;
    g.engine.selectRandomBits();
    typeKeys(g.engine, "D10");
    g.lines.clear();
    g.engine.turnOn();
    g.time.advance(35ms);      // bits 1-3
    g.player.stopAtCycleEnd(); // bit 4 is taken at 40 ms and dropped
    g.time.advance(10ms);
    ASSERT_FALSE(g.player.playing());
    g.engine.turnOff();
    g.engine.turnOn();
    g.time.advance(50ms);
    EXPECT_EQ(g.lines.signalTrace(), "001"
                                     "0"
                                     "00100"); // bits 1-3, OFF, bits 4-8
}

// What each step of a stored run means, as its source tags it: the counter it shows, the value it
// leaves, and where a pass and the run end.
TEST(SequenceSteps, TagEachStepWithItsMeaning) {
    using vorlen::SequenceStep;
    using vorlen::StepValue;
    const auto meanings = [](const char* text, bool loop, int steps) {
        StepSource source = vorlen::sequenceSteps(QString::fromLatin1(text), loop, 10ms);
        std::vector<SequenceStep> out;
        while (static_cast<int>(out.size()) < steps) {
            const std::optional<LineStep> step = source();
            if (!step)
                break;
            if (step->cycleStart)
                out.push_back(std::get<SequenceStep>(vorlen::meaningOf(step->tag)));
        }
        return out;
    };
    EXPECT_EQ(meanings("1a", false, 10), (std::vector<SequenceStep>{{1, StepValue::High, false, false},
                                                                    {2, StepValue::Low, false, false},
                                                                    {3, StepValue::Empty, true, true}}));
    EXPECT_EQ(meanings("0", true, 4), (std::vector<SequenceStep>{{1, StepValue::Low, false, false},
                                                                 {2, StepValue::Empty, true, false},
                                                                 {1, StepValue::Low, false, false},
                                                                 {2, StepValue::Empty, true, false}}));
    // Nothing to play: the first step ends the pass, and a loop counts on after it.
    EXPECT_EQ(meanings("", false, 10), (std::vector<SequenceStep>{{1, StepValue::Low, true, true}}));
    EXPECT_EQ(meanings("", true, 3), (std::vector<SequenceStep>{{1, StepValue::Low, true, false},
                                                                {1, StepValue::Low, false, false},
                                                                {2, StepValue::Low, false, false}}));
}

TEST(SequenceEngine, CloseWhileTheEndOfASingleRunWaitsEndsItFirst) {
    Generator g("01");
    typeKeys(g.engine, "D10");
    g.lines.clear();
    g.engine.turnOn();
    g.time.waitUntil(35ms);
    g.engine.shutDown();
    g.time.advance(1s);
    EXPECT_EQ(timedTrace(g.lines), "10:S0 20:S1 30:S1 30:S0 35:I1 35:I0 35:S0 35:close");
    EXPECT_EQ(g.step.shown(), QString("      0"));
    EXPECT_EQ(g.lines.ignored(), 0);
}
