#pragma once

// Where the emulated PC meets a front end. Out of the PC: finished frames, blocks of sound
// and the trace of port writes; the front ends implement these and the PC knows nothing else
// of them. Into the PC: the live keyboard, and the clock that paces a live run; the PC
// implements that and a front end holds nothing else of it.

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/clock.h"
#include "pc/frame.h"
#include "pc/image.h"

namespace pelomar::pc {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Asked as frame `number` begins: whether this sink takes it. A frame that no sink takes
    // is not drawn. The answer must hold until that frame is done.
    virtual bool wants_frame(std::uint32_t /*number*/) const { return true; }
    // Frame `number` is complete (frame 0 is the image before the first retrace). Its colour
    // image is frame.rgb(), expanded once for all the sinks that take it.
    virtual void frame_done(std::uint32_t number, const Frame& frame) = 0;
    // Frame `number` has ended, drawn or not (after frame_done when it was drawn): for what
    // watches the run rather than the picture, at the cost of a call per frame.
    virtual void frame_ended(std::uint32_t /*number*/) {}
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

// Where the sound goes, as the PC's hardware shows it.
enum class SoundRoute : std::uint8_t {
    none,     // nothing has sounded yet
    speaker,  // the speaker, with timer channel 2's gate and the speaker data on
    lpt1,     // the DAC on parallel port 1 or 2: its data register is written
    lpt2,
    // A program's routine has had the timer interrupt for a whole frame, and nothing has
    // sounded: the program plays to a device that is not there.
    silent,
};

// What a front end drives: keys go in; the virtual clock, the frame count and what the
// hardware shows of the run come out.
class PcInput {
public:
    virtual ~PcInput() = default;
    // A key goes down or comes up now. Keys are named as in key scripts ("esc", "a", "f1",
    // "up"); a name that the keyboard does not have sends nothing and gives false.
    virtual bool key_down(std::string_view name) = 0;
    virtual bool key_up(std::string_view name) = 0;
    // The virtual time.
    virtual Time now() const = 0;
    // Frame number at the current time: 0 before the first retrace.
    virtual std::uint32_t frame_number() const = 0;
    // The last file that DOS opened, named as the program named it; empty before the first.
    virtual std::string_view last_opened_file() const = 0;
    // Where the sound went last; it stays when the sound stops, as between two pieces.
    virtual SoundRoute sound_route() const = 0;
};

}  // namespace pelomar::pc
