#pragma once

// Amplitudes of single frequencies in a block of samples (Goertzel's algorithm over a
// Blackman-Harris window, so that strong components far away do not leak into a bin), for the
// tests of the sound output.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace pelomar::test {

class Spectrum {
public:
    Spectrum(std::span<const double> samples, double rate) : rate_(rate) {
        const std::size_t n = samples.size();
        windowed_.resize(n);
        double window_sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double phase =
                2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
            const double window = 0.35875 - 0.48829 * std::cos(phase) +
                                  0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
            window_sum += window;
            windowed_[i] = samples[i] * window;
        }
        scale_ = 2.0 / window_sum;
    }

    // The peak amplitude, in sample units, of the component at `hz`.
    double amplitude_at(double hz) const {
        const double w = 2.0 * std::numbers::pi * hz / rate_;
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0.0;
        double s2 = 0.0;
        for (const double x : windowed_) {
            const double s = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return std::sqrt(std::max(power, 0.0)) * scale_;
    }

    struct Peak {
        double hz = 0.0;
        double amplitude = 0.0;
    };

    // The strongest component from `from` to `to` Hz, looked for in steps of `step` Hz.
    Peak strongest_between(double from, double to, double step) const {
        Peak peak;
        for (double hz = from; hz <= to; hz += step) {
            const double a = amplitude_at(hz);
            if (a > peak.amplitude) {
                peak = {hz, a};
            }
        }
        return peak;
    }

private:
    double rate_;
    double scale_ = 0.0;
    std::vector<double> windowed_;
};

inline double decibels(double amplitude, double reference) {
    return 20.0 * std::log10(amplitude / reference);
}

}  // namespace pelomar::test
