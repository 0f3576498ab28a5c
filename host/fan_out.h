#pragma once

// Hands every frame and every block of sound to several sinks, and tells the run's watchers
// of the end of every frame.

#include <vector>

#include "host/frame_watcher.h"
#include "pc/sinks.h"

namespace pelomar::host {

class FrameFanOut final : public pc::FrameSink {
public:
    void add(pc::FrameSink* sink) { sinks_.push_back(sink); }
    // Told of every frame's end, after the sinks have had the frame when it was drawn.
    void watch(FrameWatcher* watcher) { watchers_.push_back(watcher); }
    bool wants_frame(std::uint32_t number) const override {
        for (const pc::FrameSink* sink : sinks_) {
            if (sink->wants_frame(number)) {
                return true;
            }
        }
        return false;
    }
    void frame_done(std::uint32_t number, const pc::Frame& frame) override {
        for (pc::FrameSink* sink : sinks_) {
            if (sink->wants_frame(number)) {
                sink->frame_done(number, frame);
            }
        }
    }
    void frame_ended(std::uint32_t number) override {
        for (FrameWatcher* watcher : watchers_) {
            watcher->frame_ended(number);
        }
    }

private:
    std::vector<pc::FrameSink*> sinks_;
    std::vector<FrameWatcher*> watchers_;
};

class SoundFanOut final : public pc::SoundSink {
public:
    void add(pc::SoundSink* sink) { sinks_.push_back(sink); }
    bool empty() const { return sinks_.empty(); }
    void sound_block(std::span<const std::int16_t> samples) override {
        for (pc::SoundSink* sink : sinks_) {
            sink->sound_block(samples);
        }
    }

private:
    std::vector<pc::SoundSink*> sinks_;
};

}  // namespace pelomar::host
