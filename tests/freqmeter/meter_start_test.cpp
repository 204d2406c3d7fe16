// The meter takes its port and gives up every privilege before the application exists, and never
// reaches the application when a privilege stays.

#include "MeterStart.h"
#include "RowNames.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> steps;
    int prepareAnswer = 0;
    bool givenUp = true;

    void note(const std::string& step) {
        steps.push_back(step + (QCoreApplication::instance() ? " (with application)" : ""));
    }
    brenlo::PrivilegeSteps privilegeSteps(bool libraryPrepares) {
        brenlo::PrivilegeSteps result;
        if (libraryPrepares)
            result.preparePort = [this](std::uint32_t base) {
                note("prepare " + std::to_string(base));
                return prepareAnswer;
            };
        result.giveUpCapabilities = [this] {
            note("give up");
            return givenUp;
        };
        return result;
    }
    int runApplication() {
        int argc = 1;
        char name[] = "brenlo";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        note("application");
        return 7;
    }
};

struct StartCase {
    const char* name;
    bool libraryPrepares;
    int prepareAnswer;
    bool givenUp;
    std::vector<std::string> steps;
    int exitCode;
};

PRINT_ROW_BY_NAME(StartCase)

class MeterStart : public testing::TestWithParam<StartCase> {};

TEST_P(MeterStart, PrivilegesGoBeforeTheApplicationExistsOrItNeverStarts) {
    const StartCase& c = GetParam();
    Recorder recorder;
    recorder.prepareAnswer = c.prepareAnswer;
    recorder.givenUp = c.givenUp;
    testing::internal::CaptureStderr();
    const int exitCode = brenlo::startMeter(0x3F8, recorder.privilegeSteps(c.libraryPrepares),
                                            [&] { return recorder.runApplication(); });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.steps, c.steps);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(said.empty(), c.exitCode == 7) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MeterStart,
    testing::Values(
        StartCase{
            "port library", true, 0, true, {"prepare 1016", "give up", "application (with application)"}, 7},
        StartCase{"a stand-in library without the call",
                  false,
                  0,
                  true,
                  {"give up", "application (with application)"},
                  7},
        StartCase{"the library could not give them up", true, -1, true, {"prepare 1016"}, 1},
        StartCase{"our own giving up failed", true, 0, false, {"prepare 1016", "give up"}, 1}),
    RowName());

} // namespace
