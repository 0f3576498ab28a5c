#pragma once

// What the emulated PC hands to a front end: finished frames, blocks of sound and the trace
// of port writes. The front ends implement these; the PC knows nothing else of them.

#include <array>
#include <cstdint>
#include <span>

namespace pelomar::pc {

// One displayed image: 640 × 400, one row per scan line. In mode 0Dh each of the 320 pixels
// of a line is two pixels wide here. Pixels are 0x00RRGGBB.
struct Image {
    static constexpr int width = 640;
    static constexpr int height = 400;
    std::array<std::uint32_t, width * height> pixels{};
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Frame `number`'s image is complete (frame 0 is the image before the first retrace).
    virtual void frame_done(std::uint32_t number, const Image& image) = 0;
};

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // The next samples of the sound output, 16-bit mono at the configured rate.
    virtual void sound_block(std::span<const std::int16_t> samples) = 0;
};

class PortTraceSink {
public:
    virtual ~PortTraceSink() = default;
    // One 8-bit port write. `clock` is the virtual time in timer input clocks, rounded down.
    virtual void port_write(std::uint32_t frame, std::uint64_t clock, std::uint16_t port,
                            std::uint8_t value) = 0;
};

}  // namespace pelomar::pc
