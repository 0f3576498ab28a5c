#pragma once

// What watches a run frame by frame without taking its pictures (the progress line, the run
// guard): told of the end of every frame, drawn or not, so that a run with no picture output,
// whose frames are never drawn, is watched as closely as any other.

#include <cstdint>

namespace pelomar::host {

class FrameWatcher {
public:
    virtual ~FrameWatcher() = default;
    virtual void frame_ended(std::uint32_t number) = 0;
};

}  // namespace pelomar::host
