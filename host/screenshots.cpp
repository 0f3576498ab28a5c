#include "host/screenshots.h"

#include "host/output_file.h"
#include "host/png_writer.h"

namespace pelomar::host {

std::string ScreenshotTaker::prepare(
    std::map<std::uint32_t, std::vector<std::filesystem::path>> shots) {
    for (const auto& [frame, paths] : shots) {
        for (const std::filesystem::path& path : paths) {
            OutputFile probe;
            if (std::string error = probe.create(path); !error.empty()) {
                return error;
            }
        }
    }
    pending_ = std::move(shots);
    return {};
}

void ScreenshotTaker::frame_done(std::uint32_t number, const pc::Frame& frame) {
    const auto it = pending_.find(number);
    if (it == pending_.end()) {
        return;
    }
    for (const std::filesystem::path& path : it->second) {
        if (std::string error = write_png(path, frame.rgb()); !error.empty()) {
            errors_.push_back(std::move(error));
        }
    }
    pending_.erase(it);
}

std::vector<std::string> ScreenshotTaker::finish(bool unreached) {
    std::vector<std::string> errors = std::move(errors_);
    for (const auto& [frame, paths] : unreached ? pending_ : decltype(pending_){}) {
        for (const std::filesystem::path& path : paths) {
            errors.push_back("frame " + std::to_string(frame) +
                             " was not reached; no screenshot in " + path.string());
        }
    }
    pending_.clear();
    return errors;
}

}  // namespace pelomar::host
