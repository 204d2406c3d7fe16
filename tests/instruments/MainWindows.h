#pragma once

// The four main windows as the programs make them, each on its model over simulated seams, for the
// checks that hold across the instruments.

#include "InstrumentWindow.h"
#include "freqgen/MainWindow.h"
#include "freqmeter/MainWindow.h"
#include "periodgen/MainWindow.h"
#include "seqgen/FileDialogs.h"
#include "seqgen/MainWindow.h"
#include "sim/FakePortIo.h"
#include "sim/VirtualRig.h"
#include "sim/VirtualSampling.h"

#include <memory>
#include <optional>

// Declines every file dialog, so that a key or a click that reaches Open or Save never waits.
struct NoFileDialogs final : vorlen::FileDialogs {
    vorlen::FileChoice openSequence(const QString&) override { return {}; }
    vorlen::FileChoice saveSequence(const QString&) override { return {}; }
    void showError(const QString&, const QString&) override {}
};

// What the windows are made with: the models they view live as long as the rig.
struct WindowRig : VirtualRig {
    NoFileDialogs dialogs;
    FakePortIo port;
    brenlo::VirtualSampling sampling{time, std::chrono::microseconds(100)};
    std::optional<pulmark::WaveModel> pulmark;
    std::optional<lunnick::PeriodModel> lunnick;
    std::optional<brenlo::MeterModel> brenlo;
    std::optional<vorlen::SequenceModel> vorlen;
};

inline std::unique_ptr<InstrumentWindow> vorlenWindow(WindowRig& r) {
    return std::make_unique<vorlen::MainWindow>(1, r.vorlen.emplace(r.lines, r.time, r.time, r.player),
                                                &r.dialogs);
}

inline std::unique_ptr<InstrumentWindow> pulmarkWindow(WindowRig& r) {
    return std::make_unique<pulmark::MainWindow>(1, r.pulmark.emplace(r.lines, r.time, r.time, r.player));
}

inline std::unique_ptr<InstrumentWindow> lunnickWindow(WindowRig& r) {
    return std::make_unique<lunnick::MainWindow>(1, r.lunnick.emplace(r.lines, r.time, r.time, r.player));
}

inline std::unique_ptr<InstrumentWindow> brenloWindow(WindowRig& r) {
    return std::make_unique<brenlo::MainWindow>(
        r.brenlo.emplace(r.port, brenlo::kCom1Base, r.time, r.time, r.sampling));
}
