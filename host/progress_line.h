#pragma once

// The progress of a headless run, on one line of a terminal redrawn in place: the frame,
// the virtual time, the speed against real time and, for a run whose end is known, a bar
// and the time left. It is drawn at most ten times a second of real time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "host/frame_watcher.h"

namespace pelomar::host {

class ProgressLine final : public FrameWatcher {
public:
    // `last_frame`: the frame at which the run ends, when that is known.
    ProgressLine(std::ostream& out, std::optional<std::uint32_t> last_frame);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() override;

    void frame_ended(std::uint32_t number) override;
    // Takes the line off the terminal.
    void clear();

    // The line for frame `number` after `elapsed` real seconds (for tests).
    static std::string text(std::uint32_t number, std::optional<std::uint32_t> last_frame,
                            double elapsed);

private:
    std::ostream& out_;
    std::optional<std::uint32_t> last_frame_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point next_draw_;
    bool shown_ = false;
};

}  // namespace pelomar::host
