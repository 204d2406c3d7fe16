#pragma once

#include "PortIo.h"

namespace brenlo {

// The port functions of whichever libbrenlo.so the loader bound (the real one, or the simulator).
class LibraryPortIo final : public PortIo {
public:
    void write(std::uint32_t port, std::uint8_t value) override;
    std::uint8_t read(std::uint32_t port) override;
};

} // namespace brenlo
