#pragma once

// The sound output of the emulated PC. The devices report each change of level at its exact
// virtual time; the synthesis turns those steps into samples at the host rate, band-limited
// so that neither the DAC's steps nor the speaker's carrier fold back into the audible band,
// and filters each device as the real one sounds. A step reaches a few samples before its
// instant, so the output runs a fixed number of samples (about half a millisecond at 48 kHz)
// behind the clock.

#include <cstdint>
#include <memory>

#include "pc/clock.h"
#include "pc/sinks.h"

namespace pelomar::pc {

class SoundSynth {
public:
    explicit SoundSynth(std::uint32_t sample_rate);
    ~SoundSynth();
    SoundSynth(const SoundSynth&) = delete;
    SoundSynth& operator=(const SoundSynth&) = delete;

    // Parallel-port DAC `lpt` (0 or 1) outputs `level` from time t on; 0x80 is the middle.
    void dac_level(Time t, int lpt, std::uint8_t level);
    // The speaker is driven high (true) or low from time t on.
    void speaker_level(Time t, bool high);
    // Emits every output sample whose instant lies before t. Times never go backwards.
    void advance_to(Time t, SoundSink& sink);

    std::uint32_t sample_rate() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelomar::pc
