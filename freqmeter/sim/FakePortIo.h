#pragma once

#include "PortIo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The meter's UART for tests: a read answers what `status` gives for the port read (0 where it is
// unset), and the writes are recorded. Reads may come from a sampling thread while the test counts
// them; writes come from the GUI thread.
class FakePortIo final : public brenlo::PortIo {
public:
    FakePortIo() = default;
    explicit FakePortIo(std::function<std::uint8_t(std::uint32_t port)> answer) : status(std::move(answer)) {}

    std::uint8_t read(std::uint32_t port) override {
        lastReadPort_.store(port, std::memory_order_relaxed);
        const std::uint8_t value = status ? status(port) : 0;
        reads_.fetch_add(1, std::memory_order_release);
        return value;
    }
    void write(std::uint32_t port, std::uint8_t value) override { writes.emplace_back(port, value); }

    long long reads() const { return reads_.load(std::memory_order_acquire); }
    std::uint32_t lastReadPort() const { return lastReadPort_.load(std::memory_order_relaxed); }

    std::function<std::uint8_t(std::uint32_t port)> status;
    std::vector<std::pair<std::uint32_t, int>> writes;

private:
    std::atomic<long long> reads_{0};
    std::atomic<std::uint32_t> lastReadPort_{0};
};
