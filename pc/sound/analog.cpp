#include "pc/sound/analog.h"

#include <cmath>
#include <stdexcept>

#include "pc/sound/math.h"

namespace pelomar::pc {

namespace {

using sound_math::pi;

double angular(double hz) {
    if (!(hz > 0.0) || !std::isfinite(hz)) {
        throw std::invalid_argument("filter corner must be a positive frequency");
    }
    return 2.0 * pi * hz;
}

void check_order(int order) {
    if (order < 1 || order > 16) {
        throw std::invalid_argument("filter order must lie between 1 and 16");
    }
}

// Adds p and, when it is not real, its conjugate.
void add_with_conjugate(std::vector<Complex>& to, Complex p) {
    to.push_back(p);
    if (p.imag() != 0.0) {
        to.push_back(std::conj(p));
    }
}

}  // namespace

AnalogFilter AnalogFilter::then(const AnalogFilter& next) const {
    AnalogFilter both = *this;
    both.poles.insert(both.poles.end(), next.poles.begin(), next.poles.end());
    both.zeros.insert(both.zeros.end(), next.zeros.begin(), next.zeros.end());
    both.gain *= next.gain;
    return both;
}

Complex AnalogFilter::response(Complex s) const {
    Complex h = gain;
    for (const Complex z : zeros) {
        h *= s - z;
    }
    for (const Complex p : poles) {
        h /= s - p;
    }
    return h;
}

double AnalogFilter::gain_at(double hz) const {
    return std::abs(response({0.0, 2.0 * pi * hz}));
}

AnalogFilter butterworth(Pass pass, int order, double corner_hz) {
    check_order(order);
    const double w = angular(corner_hz);
    AnalogFilter f;
    // The poles lie on a circle of radius w, at angles π/2 + (2k + 1)π/(2N) in the left
    // half-plane; the one on the real axis (odd N) is put there exactly.
    for (int k = 0; k < order / 2; ++k) {
        add_with_conjugate(f.poles,
                           w * sound_math::cis(pi / 2.0 + (2 * k + 1) * pi / (2.0 * order)));
    }
    if (order % 2 == 1) {
        f.poles.push_back(-w);
    }
    if (pass == Pass::Low) {
        for (int k = 0; k < order; ++k) {
            f.gain *= w;
        }
    } else {
        // The same poles (the high-pass transform maps the circle onto itself), N zeros at 0.
        f.zeros.assign(static_cast<std::size_t>(order), 0.0);
    }
    return f;
}

AnalogFilter dc_block(double corner_hz) {
    return butterworth(Pass::High, 1, corner_hz);
}

AnalogFilter inverse_chebyshev(int order, double stopband_hz, double attenuation_db) {
    check_order(order);
    if (!(attenuation_db > 0.0) || attenuation_db > 300.0) {
        throw std::invalid_argument("stopband attenuation must lie between 0 and 300 dB");
    }
    const double ws = angular(stopband_hz);
    // |H(jω)|² = ε² T_N²(ωs/ω) / (1 + ε² T_N²(ωs/ω)), with ε² T_N(1)² the stopband's
    // level. The poles are ωs over those of the Chebyshev type I filter of ripple ε,
    // −sinh μ sin θ + i cosh μ cos θ with μ = asinh(1/ε) / N; the zeros ±i ωs / cos θ.
    const double inv_eps =
        std::sqrt(sound_math::exp(attenuation_db / 10.0 * sound_math::log(10.0)) - 1.0);
    const double e_mu =
        sound_math::exp(sound_math::log(inv_eps + std::sqrt(inv_eps * inv_eps + 1.0)) / order);
    const double sinh_mu = (e_mu - 1.0 / e_mu) / 2.0;
    const double cosh_mu = (e_mu + 1.0 / e_mu) / 2.0;
    AnalogFilter f;
    for (int k = 1; k <= order / 2; ++k) {
        const Complex c = sound_math::cis((2 * k - 1) * pi / (2.0 * order));  // cos θ + i sin θ
        add_with_conjugate(f.poles, ws / Complex(-sinh_mu * c.imag(), cosh_mu * c.real()));
        add_with_conjugate(f.zeros, Complex(0.0, ws / c.real()));
    }
    if (order % 2 == 1) {
        f.poles.push_back(-ws / sinh_mu);  // θ = π/2
    }
    // Unit gain at 0 Hz: H(0) = g Π(−z) / Π(−p).
    Complex g = 1.0;
    for (const Complex p : f.poles) {
        g *= -p;
    }
    for (const Complex z : f.zeros) {
        g /= -z;
    }
    f.gain = g.real();
    return f;
}

std::vector<Mode> modes_of(const AnalogFilter& filter) {
    if (filter.zeros.size() >= filter.poles.size()) {
        throw std::invalid_argument(
            "a filter sampled by its modes must fall off at high frequencies");
    }
    std::vector<Mode> modes;
    for (std::size_t i = 0; i < filter.poles.size(); ++i) {
        const Complex p = filter.poles[i];
        if (p.imag() < 0.0) {
            continue;  // the conjugate of a mode already taken
        }
        if (!(p.real() < 0.0)) {
            throw std::invalid_argument("filter pole not in the left half-plane");
        }
        // The residue r = g Π(p − z) / Π(p − q) over the other poles q.
        Complex r = filter.gain;
        for (const Complex z : filter.zeros) {
            r *= p - z;
        }
        for (std::size_t k = 0; k < filter.poles.size(); ++k) {
            if (k == i) {
                continue;
            }
            const Complex d = p - filter.poles[k];
            if (std::abs(d) <= 1e-9 * std::abs(p)) {
                throw std::invalid_argument("filter poles must be distinct");
            }
            r /= d;
        }
        Complex step_gain = r / p;
        if (p.imag() == 0.0) {
            step_gain.imag(0.0);  // real, but for rounding
        }
        modes.push_back({p, step_gain, p.imag() == 0.0 ? 1.0 : 2.0});
    }
    return modes;
}

}  // namespace pelomar::pc
