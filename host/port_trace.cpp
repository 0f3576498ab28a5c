#include "host/port_trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace pelomar::host {

PortTrace::~PortTrace() {
    if (out_ != nullptr) {
        std::fclose(out_);
    }
}

std::string PortTrace::open(const std::filesystem::path& path, std::set<std::uint16_t> ports) {
    path_ = path;
    ports_ = std::move(ports);
    out_ = std::fopen(path.c_str(), "w");
    if (out_ == nullptr) {
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    buffer_.resize(1 << 16);
    std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
    return {};
}

void PortTrace::port_write(std::uint32_t frame, std::uint64_t clock, std::uint16_t port,
                           std::uint8_t value) {
    if (out_ == nullptr || (!ports_.empty() && ports_.count(port) == 0)) {
        return;
    }
    std::fprintf(out_, "%" PRIu32 " %" PRIu64 " %" PRIx16 " %02" PRIx8 "\n", frame, clock, port,
                 value);
}

std::string PortTrace::finish() {
    if (out_ == nullptr) {
        return {};
    }
    const bool failed = std::ferror(out_) != 0;
    const bool close_failed = std::fclose(out_) != 0;
    out_ = nullptr;
    if (failed || close_failed) {
        return "cannot write " + path_.string() + ": " + std::strerror(errno);
    }
    return {};
}

}  // namespace pelomar::host
