#pragma once

// Ends the run at the end of a frame when a stop signal has come or an output has failed, by
// throwing RunStopped out of the running machine; the outputs are then finished as at any
// other end. Add it to the frame fan-out as its last watcher, so that every sink and every
// other watcher has had the frame.

#include <cstdint>
#include <functional>
#include <vector>

#include "host/frame_watcher.h"
#include "host/stop_signals.h"

namespace pelomar::host {

struct RunStopped {
    int signal;           // the stop signal, or 0 when an output failed
    std::uint32_t frame;  // the last frame made
};

class RunGuard final : public FrameWatcher {
public:
    // `failed` tells whether an output can no longer be written.
    void watch(std::function<bool()> failed) { outputs_.push_back(std::move(failed)); }
    void frame_ended(std::uint32_t number) override {
        if (const int signal = stop_signal(); signal != 0) {
            throw RunStopped{signal, number};
        }
        for (const auto& failed : outputs_) {
            if (failed()) {
                throw RunStopped{0, number};
            }
        }
    }

private:
    std::vector<std::function<bool()>> outputs_;
};

}  // namespace pelomar::host
