// The meter takes its port and gives up every privilege before the application exists, and never
// reaches the application when a privilege stays; in secure-execution mode nothing the user sets
// makes Qt load code.

#include "MeterStart.h"
#include "RowNames.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Plays both the privilege steps and the application and logs the order in which startMeter calls
// them. The lambdas it hands out capture this, so a recorder must outlive the startMeter call that
// uses them.
struct Recorder {
    std::vector<std::string> steps;
    int prepareAnswer = 0;
    bool givenUp = true;

    // The suffix depends on whether an application exists at that moment, so a plain "give up" in
    // the log proves the step ran before the application was built.
    void note(const std::string& step) {
        steps.push_back(step + (QCoreApplication::instance() ? " (with application)" : ""));
    }
    brenlo::PrivilegeSteps privilegeSteps(bool libraryPrepares) {
        brenlo::PrivilegeSteps result;
        // Without a preparing library preparePort stays as PrivilegeSteps constructs it, and the
        // expected log then begins with "give up".
        if (libraryPrepares)
            result.preparePort = [this](std::uint32_t base) {
                // The base is logged in decimal: 0x3F8 becomes "prepare 1016".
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
        // Qt keeps referring to argc and argv while the application lives, so they are declared
        // before it and destroyed after it.
        char name[] = "brenlo";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        note("application");
        // Differs from the 1 expected of a refused start, so a 7 shows that the application's own
        // result was passed on.
        return 7;
    }
};

// One start: what the two privilege steps answer, then the complete log and the exit code
// expected.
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
    // Capturing begins right before the call and ends right after it, so only what startMeter and
    // its steps print is judged.
    testing::internal::CaptureStderr();
    const int exitCode = brenlo::startMeter(0x3F8, recorder.privilegeSteps(c.libraryPrepares),
                                            [&] { return recorder.runApplication(); });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.steps, c.steps);
    EXPECT_EQ(exitCode, c.exitCode);
    // Silence is expected exactly when the application ran; a start that ends with 1 must have
    // said something.
    EXPECT_EQ(said.empty(), c.exitCode == 7) << said;
}

// An answer of -1 from the preparing step ends the start at once, so "give up" is missing from
// that row; a false from giving up ends it one step later.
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

// platformKept says whether QT_QPA_PLATFORM must survive with its value unchanged.
struct EnvironmentCase {
    const char* name;
    bool secure;
    const char* platform;
    bool platformKept;
};

PRINT_ROW_BY_NAME(EnvironmentCase)

class MeterEnvironment : public testing::TestWithParam<EnvironmentCase> {
protected:
    // The variables a row touches, as they were before it, given back after it.
    void SetUp() override {
        names_ = {"QT_QPA_PLATFORM", "DISPLAY"};
        for (std::size_t i = 0; i < brenlo::kUntrustedVariableCount; ++i)
            names_.emplace_back(brenlo::kUntrustedVariables[i].name);
        for (const std::string& name : names_) {
            const char* value = std::getenv(name.c_str());
            // An unset variable is saved as nullopt, apart from one set to an empty text, so that
            // TearDown can unset it again. saved_ runs parallel to names_.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (saved_[i])
                ::setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else
                ::unsetenv(names_[i].c_str());
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_P(MeterEnvironment, SecureExecutionForgetsWhatLoadsCode) {
    const EnvironmentCase& c = GetParam();
    // Each listed variable is set first, so its absence afterwards can only come from the call
    // under test.
    for (std::size_t i = 0; i < brenlo::kUntrustedVariableCount; ++i)
        ::setenv(brenlo::kUntrustedVariables[i].name, "/home/user/chosen", 1);
    ::setenv("QT_QPA_PLATFORM", c.platform, 1);
    ::setenv("DISPLAY", ":1", 1);
    // Writable arrays, since argv holds plain char pointers; the secure rows expect argc to drop
    // from 3 to 1.
    char program[] = "brenlo-com1";
    char option[] = "-platformpluginpath";
    char folder[] = "/home/user/chosen";
    char* argv[] = {program, option, folder, nullptr};
    int argc = 3;

    brenlo::forgetWhatLoadsCode(c.secure, argc, argv);

    // Comparing with c.secure checks both directions: gone in secure mode, still there otherwise.
    for (std::size_t i = 0; i < brenlo::kUntrustedVariableCount; ++i)
        EXPECT_EQ(std::getenv(brenlo::kUntrustedVariables[i].name) == nullptr, c.secure)
            << brenlo::kUntrustedVariables[i].name;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    EXPECT_EQ(platform != nullptr, c.platformKept);
    // EXPECT_STREQ would fail on a null pointer where the variable was rightly removed.
    if (platform) {
        EXPECT_STREQ(platform, c.platform);
    }
    // The display stays the user's.
    EXPECT_STREQ(std::getenv("DISPLAY"), ":1");
    EXPECT_EQ(argc, c.secure ? 1 : 3);
    // The list must stay null-terminated at its new length: argv[1] in secure mode, argv[3]
    // otherwise.
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_STREQ(argv[0], "brenlo-com1");
}

// In secure mode plain names survive, also several joined by a semicolon, while a value with a
// path or with options after a colon is dropped. Outside it even a path stays.
INSTANTIATE_TEST_SUITE_P(
    Modes, MeterEnvironment,
    testing::Values(
        EnvironmentCase{"secure, a platform by name", true, "xcb", true},
        EnvironmentCase{"secure, platforms by name", true, "wayland;xcb", true},
        EnvironmentCase{"secure, a platform by path", true, "/home/user/libqevil.so", false},
        EnvironmentCase{"secure, a name that leads elsewhere", true, "../../../home/user/evil", false},
        EnvironmentCase{"secure, a platform with options", true, "offscreen:configfile=/home/user/x", false},
        EnvironmentCase{"not secure, nothing changes", false, "/home/user/libqevil.so", true}),
    RowName());

} // namespace
