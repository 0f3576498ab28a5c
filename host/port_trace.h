#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/sinks.h"

namespace pelomar::host {

// Writes one line per port write: "FRAME CLOCK PORT VALUE", e.g. "626 10655418 3d5 28".
class PortTrace final : public pc::PortTraceSink {
public:
    PortTrace() = default;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;
    ~PortTrace() override;

    // Creates the file; an empty `ports` traces every port. Returns an error, empty on success.
    std::string open(const std::filesystem::path& path, std::set<std::uint16_t> ports);
    void port_write(std::uint32_t frame, std::uint64_t clock, std::uint16_t port,
                    std::uint8_t value) override;
    std::string finish();

private:
    std::filesystem::path path_;
    std::FILE* out_ = nullptr;
    std::set<std::uint16_t> ports_;
    std::vector<char> buffer_;  // stdio buffer of `out_`
};

}  // namespace pelomar::host
