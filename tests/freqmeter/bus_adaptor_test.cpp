// The meter driven through its bus adaptor, as a script would: on a private session bus, the window
// on virtual time with its port reads going to the simulator library (libbrenlo_sim.so).

#include "BusAdaptor.h"
#include "BusContext.h"
#include "LibraryPortIo.h"
#include "MainWindow.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "RowNames.h"
#include "brenlo_sim.h"
#include "sim/VirtualSampling.h"
#include "sim/VirtualTime.h"

#include <QToolButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr Nanos kSamplePeriod = 100us;

struct Meter {
    Meter() {
        brenlo_sim_reset();
        brenlo_sim_set_step(static_cast<std::uint64_t>(kSamplePeriod.count()));
    }
    bool down(const char* name) const { return window.findChild<QToolButton*>(name)->isChecked(); }
    // The Reading signals so far, as (edges, hz, ms).
    std::vector<std::tuple<uint, QString, QString>> readings() const {
        std::vector<std::tuple<uint, QString, QString>> out;
        for (const QDBusMessage& m : script.emitted)
            if (m.member() == u"Reading")
                out.emplace_back(m.arguments().at(0).toUInt(), m.arguments().at(1).toString(),
                                 m.arguments().at(2).toString());
        return out;
    }

    VirtualTime time;
    brenlo::VirtualSampling sampling{time, kSamplePeriod};
    brenlo::LibraryPortIo portIo;
    brenlo::MeterModel model{portIo, brenlo::kCom2Base, time, time, sampling};
    brenlo::MainWindow window{model};
    PrivateBus bus;
    BusContext context;
    brenlo::BusAdaptor* adaptor = new brenlo::BusAdaptor(context, model);
    bool served =
        context.serve(bus.connect(QStringLiteral("brenlo-instrument")), QStringLiteral("Brenlo"), 2);
    BusClient script{bus.connect(QStringLiteral("brenlo-script")),
                     QStringLiteral("org.benchinstruments.Brenlo.COM2"),
                     QStringLiteral("org.benchinstruments.Brenlo")};
};

struct WaveCase {
    const char* name;
    double hz;
    uint edges; // rising edges in each whole second of the measurement
    QString hzRow;
    QString msRow;
};

PRINT_ROW_BY_NAME(WaveCase)

class MeterBusReadings : public testing::TestWithParam<WaveCase> {};

// Start and Stop from the script, in the middle of the second between two ticks.
TEST_P(MeterBusReadings, EveryTickIsAReadingOfTheSimulatorsEdges) {
    const WaveCase& c = GetParam();
    Meter m;
    ASSERT_TRUE(m.served);
    EXPECT_EQ(m.script.property("Hz").toString(), "0");
    EXPECT_EQ(m.script.property("Ms").toString(), "") << "the period row is blank until the first tick";

    m.time.advance(500ms);
    brenlo_sim_set_wave(c.hz, 50); // the first edge at the first sample
    ASSERT_EQ(m.script.callError("Start"), QString());
    EXPECT_TRUE(m.down("ToolButton4"));
    EXPECT_TRUE(m.script.property("Running").toBool());
    m.time.advance(3s - 50us); // Stop just before the edge at 3.5 s
    ASSERT_EQ(m.script.callError("Stop"), QString());
    EXPECT_TRUE(m.down("ToolButton5"));
    EXPECT_FALSE(m.script.property("Running").toBool());
    m.time.advance(2s + 50us);

    // Ticks at 1 s to 5 s: the half seconds after Start and before Stop, two whole ones between,
    // then the tick after Stop shows what came before it, and the next one nothing.
    const uint half = c.edges / 2;
    ASSERT_TRUE(waitFor([&] { return m.readings().size() == 5; }));
    std::vector<uint> edges;
    for (const auto& reading : m.readings())
        edges.push_back(std::get<0>(reading));
    EXPECT_EQ(edges, (std::vector<uint>{half, c.edges, c.edges, half, 0}));
    EXPECT_EQ(std::get<1>(m.readings()[2]), c.hzRow);
    EXPECT_EQ(std::get<2>(m.readings()[2]), c.msRow);
    EXPECT_EQ(m.readings()[4], std::make_tuple(0u, QStringLiteral("0"), QStringLiteral("0")));
    EXPECT_EQ(m.script.property("Hz").toString(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeterBusReadings,
    testing::Values(WaveCase{"2 Hz", 2, 2, "2", "500"}, WaveCase{"100 Hz", 100, 100, "100", "10"},
                    WaveCase{"1000 Hz", 1000, 1000, "1000", "1"},
                    WaveCase{"4000 Hz, past 1960 the period row shows 0", 4000, 4000, "4000", "0"}),
    RowName());

TEST(MeterBus, AnnouncesTheRowsAsShown) {
    Meter m;
    brenlo_sim_set_wave(16, 50);
    ASSERT_EQ(m.script.callError("Start"), QString());
    m.time.advance(2s);
    ASSERT_TRUE(waitFor([&] { return m.script.lastAnnounced("Ms") == QVariant(QStringLiteral("62")); }));
    EXPECT_EQ(m.script.lastAnnounced("Hz"), QVariant(QStringLiteral("16")));
    EXPECT_EQ(m.script.lastAnnounced("Running"), QVariant(true));
    EXPECT_EQ(m.script.property("Ms").toString(), "62");
}

TEST(MeterBus, CertainTellsWhetherTheShownSecondWasSeenWhole) {
    Meter m;
    EXPECT_EQ(m.script.property("Certain"), QVariant(true));
    brenlo_sim_set_wave(100, 50);
    ASSERT_EQ(m.script.callError("Start"), QString());
    // 5 kHz for most of the second second: 100 us phases sampled every 100 us.
    m.time.post(1050ms, [] { brenlo_sim_set_wave(5000, 50); });
    m.time.post(1950ms, [] { brenlo_sim_set_wave(100, 50); });
    m.time.advance(2500ms);
    ASSERT_TRUE(waitFor([&] { return m.script.lastAnnounced("Certain") == QVariant(false); }));
    EXPECT_EQ(m.script.property("Certain"), QVariant(false));
    m.time.advance(1s);
    ASSERT_TRUE(waitFor([&] { return m.script.lastAnnounced("Certain") == QVariant(true); }));
    EXPECT_EQ(m.script.property("Certain"), QVariant(true));
    EXPECT_EQ(m.readings().size(), 3u) << "Reading as before, every tick";
}

TEST(MeterBus, ASecondCopyOnTheSamePortStaysOffTheBus) {
    Meter m;
    BusContext second;
    new brenlo::BusAdaptor(second, m.model);
    EXPECT_FALSE(second.serve(m.bus.connect(QStringLiteral("brenlo-second")), QStringLiteral("Brenlo"), 2));
    EXPECT_TRUE(m.script.property("Running").isValid()) << "the first copy still answers";
}

} // namespace
