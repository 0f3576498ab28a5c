#pragma once

// The sound devices as analogue filters: a response H(s) given by its poles, zeros and gain
// (angular frequencies in rad/s), built from the classic designs and cascaded, and its
// expansion into one-pole modes, in which form the synthesis samples it exactly.

#include <complex>
#include <vector>

namespace pelomar::pc {

using Complex = std::complex<double>;

struct AnalogFilter {
    // A complex pole or zero is listed with its conjugate; a real one has imaginary part 0.
    std::vector<Complex> poles;
    std::vector<Complex> zeros;
    double gain = 1.0;

    // This filter followed by `next`.
    AnalogFilter then(const AnalogFilter& next) const;
    // H(s).
    Complex response(Complex s) const;
    // |H| at `hz`.
    double gain_at(double hz) const;
};

enum class Pass { Low, High };

// Butterworth of any order ≥ 1, with unit gain in the passband.
AnalogFilter butterworth(Pass pass, int order, double corner_hz);
// A first-order high-pass that removes the level's mean.
AnalogFilter dc_block(double corner_hz);
// An inverse Chebyshev (Chebyshev type II) low-pass: maximally flat from 0 Hz, then down by
// `attenuation_db` or more from `stopband_hz` on, with zeros of transmission in the stopband.
AnalogFilter inverse_chebyshev(int order, double stopband_hz, double attenuation_db);

// One term of H(s) = Σ r / (s − p): the filter's state is a sum of such modes, each driven by
// the input. `step_gain` is r / p: what a unit step of the input adds to the mode's state
// once its steady level is taken out (see ModeBank). A conjugate pair is one mode, with
// `weight` 2 (its output is twice its real part); a real pole has weight 1.
struct Mode {
    Complex pole;
    Complex step_gain;
    double weight;
};

// The modes of a filter whose response falls to 0 at high frequencies and whose poles are
// distinct; throws std::invalid_argument otherwise.
std::vector<Mode> modes_of(const AnalogFilter& filter);

}  // namespace pelomar::pc
