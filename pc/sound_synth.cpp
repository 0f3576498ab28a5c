#include "pc/sound_synth.h"

#include <algorithm>
#include <vector>

// First version: each output sample is the mean level over its interval (box filter).
namespace pelomar::pc {

struct SoundSynth::Impl {
    std::uint32_t rate;
    std::uint64_t next_sample = 0;  // index of the next sample to emit
    Time cursor = 0;                // time up to which `accumulated` holds the integral
    double accumulated = 0.0;       // level × picoseconds since the current sample began
    double dac[2] = {0.0, 0.0};     // levels, -1..1
    double speaker = 0.0;
    std::vector<std::int16_t> pending;  // samples not yet handed to the sink

    double level() const { return (dac[0] + dac[1]) * 0.4 + speaker * 0.3; }
    Time sample_time(std::uint64_t n) const {
        return static_cast<Time>(static_cast<Wide>(n) * picoseconds_per_second / rate);
    }
    void run_to(Time t, std::vector<std::int16_t>& out) {
        while (sample_time(next_sample + 1) <= t) {
            const Time end = sample_time(next_sample + 1);
            accumulated += level() * static_cast<double>(end - cursor);
            const double mean = accumulated / static_cast<double>(end - sample_time(next_sample));
            out.push_back(static_cast<std::int16_t>(std::clamp(mean, -1.0, 1.0) * 32767.0));
            accumulated = 0.0;
            cursor = end;
            ++next_sample;
        }
        accumulated += level() * static_cast<double>(t - cursor);
        cursor = t;
    }
};

SoundSynth::SoundSynth(std::uint32_t sample_rate) : impl_(std::make_unique<Impl>()) {
    impl_->rate = sample_rate;
}
SoundSynth::~SoundSynth() = default;

void SoundSynth::dac_level(Time t, int lpt, std::uint8_t level) {
    impl_->run_to(t, impl_->pending);
    impl_->dac[lpt & 1] = (static_cast<double>(level) - 128.0) / 128.0;
}

void SoundSynth::speaker_level(Time t, bool high) {
    impl_->run_to(t, impl_->pending);
    impl_->speaker = high ? 1.0 : -1.0;
}

void SoundSynth::advance_to(Time t, SoundSink& sink) {
    impl_->run_to(t, impl_->pending);
    if (!impl_->pending.empty()) {
        sink.sound_block(impl_->pending);
        impl_->pending.clear();
    }
}

std::uint32_t SoundSynth::sample_rate() const { return impl_->rate; }

}  // namespace pelomar::pc
