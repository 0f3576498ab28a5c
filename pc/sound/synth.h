#pragma once

// The sound output of the emulated PC. The devices report each change of level at its exact
// virtual time; the synthesis samples each device's analogue response to its stepped level
// at the host rate, exactly, through a filter that sounds as the real device does and falls
// steeply enough above the audible band that neither the DAC's steps nor the speaker's
// carrier fold back into it. Sample n holds the sound of instant n / rate: nothing waits for
// later steps.

#include <cstdint>
#include <memory>

#include "pc/clock.h"
#include "pc/sinks.h"

namespace pelomar::pc {

class SoundSynth {
public:
    // The output level, the same for every front end: the sample value of one DAC unit. The
    // player's whole swing around the middle (128 units either way) reaches 24,320, about
    // -2.6 dBFS, so that music that uses the DAC's 8 bits plays at a normal listening level;
    // the speaker's switch-on click (its width jumps from nothing to the player's rest)
    // stays below -1 dBFS. A swing of the whole range from a level held at one end can
    // reach full scale, and is clamped there.
    static constexpr double dac_unit = 190.0;

    explicit SoundSynth(std::uint32_t sample_rate);
    ~SoundSynth();
    SoundSynth(const SoundSynth&) = delete;
    SoundSynth& operator=(const SoundSynth&) = delete;

    // Parallel-port DAC `lpt` (0 or 1) outputs `level` from time t on; 0x80 is the middle.
    void dac_level(Time t, int lpt, std::uint8_t level);
    // The speaker is driven high (true) or low from time t on.
    void speaker_level(Time t, bool high);
    // The speaker is driven high from `rise` and low from `fall` on (rise ≤ fall): the same
    // as speaker_level(rise, true) and then speaker_level(fall, false), in one call, since
    // the speaker's player makes such a pulse at every timer interrupt.
    void speaker_pulse(Time rise, Time fall);
    // Emits every output sample whose instant lies before t. Times never go backwards.
    void advance_to(Time t, SoundSink& sink);

    std::uint32_t sample_rate() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelomar::pc
