#pragma once

// The screenshots of a run (--screenshot): the frames asked for, saved as PNG files of
// 640 × 400.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pc/sinks.h"

namespace pelomar::host {

class ScreenshotTaker final : public pc::FrameSink {
public:
    // Frame number → file. Checks up front that every file's folder takes a file, so that a
    // bad path fails before the machine starts; returns an error, empty on success.
    std::string prepare(std::map<std::uint32_t, std::vector<std::filesystem::path>> shots);
    bool wants_frame(std::uint32_t number) const override { return pending_.count(number) != 0; }
    void frame_done(std::uint32_t number, const pc::Frame& frame) override;
    // A screenshot could not be saved.
    bool failed() const { return !errors_.empty(); }
    // Errors met while saving, and (with `unreached`) the frames that the run never reached.
    // Empty when every screenshot was saved.
    std::vector<std::string> finish(bool unreached);

private:
    std::map<std::uint32_t, std::vector<std::filesystem::path>> pending_;
    std::vector<std::string> errors_;
};

}  // namespace pelomar::host
