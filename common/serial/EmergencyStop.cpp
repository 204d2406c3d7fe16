/*
 * Keeps one fixed table of atomic function pointers per phase, which addStep() fills and
 * runSteps() walks, called directly, from the fatal-signal handler or at exit. Static storage and
 * lock-free atomics let a handler use the tables whatever it interrupted. The ran flag is shared
 * by all these ways in, so the first one runs the steps and later ones return.
 */
#include "EmergencyStop.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sched.h>

namespace emergency {

namespace {

constexpr std::size_t kStepsPerPhase = 8;

std::array<std::atomic<Step>, kStepsPerPhase> lineSteps{};
std::array<std::atomic<Step>, kStepsPerPhase> lockSteps{};
std::atomic<bool> ran{false};

static_assert(std::atomic<Step>::is_always_lock_free);

std::array<std::atomic<Step>, kStepsPerPhase>& table(Phase phase) {
    return phase == Phase::Lines ? lineSteps : lockSteps;
}

// The steps, then the signal's own end: the handler was reset to the default action on entry, and
// the signal raised again here stays blocked until the handler returns.
void onFatalSignal(int signal) {
    runSteps();
    ::raise(signal);
}

long long nanosecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

void waitForUses(const std::atomic<int>& users) noexcept {
    // Monotonic time, so setting the system clock can neither stretch nor cut short the wait.
    const long long deadline = nanosecondsNow() + kUseWaitNanoseconds;
    while (users.load() > 0 && nanosecondsNow() < deadline)
        ::sched_yield();
}

bool addStep(Phase phase, Step step) noexcept {
    for (std::atomic<Step>& slot : table(phase)) {
        Step expected = nullptr;
        // A failed exchange leaves the slot's content in expected, so equality there means the
        // step was added before. Slots fill from the front and are never emptied, so a repeated
        // step meets its own slot before a free one.
        if (slot.compare_exchange_strong(expected, step) || expected == step)
            return true;
    }
    return false;
}

void runSteps() noexcept {
    // Set before the first step runs: a step that itself faults comes back here through the
    // handler, returns at once, and the signal can still end the process.
    if (ran.exchange(true))
        return;
    for (const Phase phase : {Phase::Lines, Phase::Locks})
        for (const std::atomic<Step>& slot : table(phase))
            if (const Step step = slot.load())
                step();
}

void runStepsOnFatalSignalsAndExit() noexcept {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    // Static because the kernel keeps using this memory after the function has returned.
    alignas(16) static char stack[64 * 1024];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    const auto catchIfDefault = [&action](int signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    };
    // Every signal whose default action ends the process (SIGKILL and SIGSTOP cannot be caught).
    for (const int signal : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                             SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS})
        catchIfDefault(signal);
    // A loop of its own, since SIGRTMIN and SIGRTMAX are values the C library may supply only at
    // run time.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catchIfDefault(signal);
    std::atexit(runSteps);
}

} // namespace emergency
