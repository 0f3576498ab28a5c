#include "pc/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "pc/sound_blep.h"
#include "pc/sound_filters.h"

// Each device is a path: its level changes become band-limited steps at their exact
// fractional sample positions, and the stepped signal runs through the device's analogue
// stages. A step reaches K samples before its instant, so the output runs a fixed delay of
// D ≥ K samples (well under a millisecond) behind the clock: sample n holds the sound of
// instant (n − D) / rate, D being the wider of the two paths' K.
namespace pelomar::pc {

namespace {

// DAC: the steps of a 10 kHz sample stream, images and all, band-limited just below the
// output's Nyquist frequency; then the device's low-pass and a DC block.
constexpr StepDesign dac_step{16'000.0, 24'000.0, 100.0};
constexpr double dac_low_pass_hz = 9'000.0;
constexpr double dac_dc_block_hz = 10.0;

// Speaker: a 12 kHz PWM carrier whose width carries the sound. The cone does not follow the
// carrier, so the steps are band-limited well below it, which also keeps all its harmonics
// from folding back; then the speaker's band-pass.
constexpr StepDesign speaker_step{5'000.0, 11'000.0, 100.0};
constexpr double speaker_high_pass_hz = 120.0;
constexpr double speaker_low_pass_hz = 4'300.0;

// Output level. One DAC unit is 112: a swing over the DAC's whole range (255) from rest
// stays below full scale with the filters' overshoot. The speaker's full swing is 198 DAC
// units, as loud as the DAC: one unit of the player's sum moves the DAC by 1/4 of 255 and the
// speaker's pulse width by 1/8 of its 99-clock period.
constexpr double dac_unit = 112.0;
constexpr double speaker_swing = 198.0 * dac_unit;

StepDesign fitted(StepDesign design, double rate) {
    design.stopband_hz = std::min(design.stopband_hz, rate / 2.0);
    design.passband_hz = std::min(design.passband_hz, 0.6 * design.stopband_hz);
    return design;
}

double corner(double hz, double rate) {
    return std::min(hz, 0.45 * rate);
}

class Path {
public:
    Path(double rate, StepDesign design) : step_(rate, fitted(design, rate)) {}

    int half_width() const { return step_.half_width(); }

    // Both paths run `delay` samples behind the clock (at least their own half width), so
    // that they stay in step with each other.
    void set_delay(int delay) {
        lead_ = static_cast<std::uint64_t>(delay - step_.half_width());
        // A power of two that holds the step's 2K samples after the lead.
        while (mask_ + 1 < 2 * static_cast<std::uint64_t>(delay) + 1) {
            mask_ = 2 * mask_ + 1;
        }
        residual_.assign(mask_ + 1, 0.0);
        level_changes_.assign(mask_ + 1, 0.0);
    }

    // The input level changes to `level` at `position` samples before sample `next`, the
    // next one to be taken.
    void change(double level, std::uint64_t next, double position) {
        const double delta = level - input_;
        if (delta == 0.0) {
            return;
        }
        input_ = level;
        const std::uint64_t first = next + lead_;
        step_.add(delta, position, first, residual_.data(), mask_);
        level_changes_[(first + static_cast<std::uint64_t>(step_.half_width())) & mask_] += delta;
    }

    // The stepped signal at sample n, which must be the next one.
    double take(std::uint64_t n) {
        const std::uint64_t i = n & mask_;
        held_ += level_changes_[i];
        const double x = held_ + residual_[i];
        level_changes_[i] = 0.0;
        residual_[i] = 0.0;
        return filters.process(x);
    }

    FilterChain filters;

private:
    BandLimitedStep step_;
    std::uint64_t lead_ = 0;  // samples between the next one and the first that a step reaches
    double input_ = 0.0;      // the latest level
    double held_ = 0.0;       // the level that the samples taken so far have reached
    std::uint64_t mask_ = 0;
    std::vector<double> residual_;       // the steps' deviation from the held level
    std::vector<double> level_changes_;  // the level changes, at the samples that first see them
};

}  // namespace

struct SoundSynth::Impl {
    Impl(std::uint32_t sample_rate)
        : rate(sample_rate),
          dac(static_cast<double>(sample_rate), dac_step),
          speaker(static_cast<double>(sample_rate), speaker_step) {
        const double r = static_cast<double>(sample_rate);
        add_butterworth(dac.filters, Pass::Low, 2, corner(dac_low_pass_hz, r), r);
        add_dc_block(dac.filters, dac_dc_block_hz, r);
        add_butterworth(speaker.filters, Pass::High, 3, speaker_high_pass_hz, r);
        add_butterworth(speaker.filters, Pass::Low, 3, corner(speaker_low_pass_hz, r), r);
        const int delay = std::max(dac.half_width(), speaker.half_width());
        dac.set_delay(delay);
        speaker.set_delay(delay);
    }

    std::uint32_t rate;
    Path dac;
    Path speaker;
    std::uint8_t dac_levels[2] = {0x80, 0x80};
    std::uint64_t next_sample = 0;  // index of the next sample to emit
    std::vector<std::int16_t> pending;

    // Sample n is emitted once the clock has passed its instant n / rate.
    bool sample_due(std::uint64_t n, Time t) const {
        return static_cast<Wide>(n) * picoseconds_per_second < static_cast<Wide>(t) * rate;
    }

    void run_to(Time t) {
        while (sample_due(next_sample, t)) {
            const double mixed =
                dac_unit * dac.take(next_sample) + speaker_swing * speaker.take(next_sample);
            const double rounded = std::floor(std::clamp(mixed, -32768.0, 32767.0) + 0.5);
            pending.push_back(static_cast<std::int16_t>(std::min(rounded, 32767.0)));
            ++next_sample;
        }
    }

    // A level change at time t, after the samples before t have been emitted. Its instant in
    // samples, τ = t × rate / 10^12, lies at most one sample before the next sample's:
    // the step is placed `position` = next − τ before it (a late report is taken as now).
    void change(Path& path, Time t, double level) {
        run_to(t);
        const Wide scaled = static_cast<Wide>(t) * rate;
        const Wide next = static_cast<Wide>(next_sample) * picoseconds_per_second;
        double position = 0.0;
        if (next >= scaled) {
            position = static_cast<double>(static_cast<std::uint64_t>(next - scaled)) /
                       static_cast<double>(picoseconds_per_second);
        }
        path.change(level, next_sample, std::min(position, 1.0 - 1e-12));
    }
};

SoundSynth::SoundSynth(std::uint32_t sample_rate) {
    if (sample_rate < 8'000 || sample_rate > 384'000) {
        throw std::invalid_argument("sound output rate must lie between 8,000 and 384,000 Hz");
    }
    impl_ = std::make_unique<Impl>(sample_rate);
}
SoundSynth::~SoundSynth() = default;

void SoundSynth::dac_level(Time t, int lpt, std::uint8_t level) {
    Impl& s = *impl_;
    s.dac_levels[lpt & 1] = level;
    const double sum = (s.dac_levels[0] - 128.0) + (s.dac_levels[1] - 128.0);
    s.change(s.dac, t, sum);
}

void SoundSynth::speaker_level(Time t, bool high) {
    impl_->change(impl_->speaker, t, high ? 1.0 : 0.0);
}

void SoundSynth::advance_to(Time t, SoundSink& sink) {
    impl_->run_to(t);
    if (!impl_->pending.empty()) {
        sink.sound_block(impl_->pending);
        impl_->pending.clear();
    }
}

std::uint32_t SoundSynth::sample_rate() const {
    return impl_->rate;
}

}  // namespace pelomar::pc
