#include "pc/sound_filters.h"

#include <complex>
#include <numbers>
#include <stdexcept>

namespace pelomar::pc {

namespace {

FilterStage first_order(Pass pass, double corner_hz, double sample_rate) {
    const double k = std::tan(std::numbers::pi * corner_hz / sample_rate);
    const double a1 = (k - 1.0) / (k + 1.0);
    if (pass == Pass::Low) {
        const double b = k / (1.0 + k);
        return {b, b, 0.0, a1, 0.0};
    }
    const double b = 1.0 / (1.0 + k);
    return {b, -b, 0.0, a1, 0.0};
}

FilterStage second_order(Pass pass, double corner_hz, double q, double sample_rate) {
    const double w = 2.0 * std::numbers::pi * corner_hz / sample_rate;
    const double cos_w = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cos_w / a0;
    const double a2 = (1.0 - alpha) / a0;
    if (pass == Pass::Low) {
        const double b0 = (1.0 - cos_w) / 2.0 / a0;
        return {b0, 2.0 * b0, b0, a1, a2};
    }
    const double b0 = (1.0 + cos_w) / 2.0 / a0;
    return {b0, -2.0 * b0, b0, a1, a2};
}

}  // namespace

double FilterStage::gain_at(double hz, double sample_rate) const {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / sample_rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0_ + b1_ * z1 + b2_ * z2) / (1.0 + a1_ * z1 + a2_ * z2));
}

double FilterChain::gain_at(double hz, double sample_rate) const {
    double gain = 1.0;
    for (const FilterStage& stage : stages_) {
        gain *= stage.gain_at(hz, sample_rate);
    }
    return gain;
}

void add_butterworth(FilterChain& chain, Pass pass, int order, double corner_hz,
                     double sample_rate) {
    if (!(corner_hz > 0.0) || !(corner_hz < sample_rate / 2.0)) {
        throw std::invalid_argument("filter corner outside the output band");
    }
    switch (order) {
        case 1:
            chain.add(first_order(pass, corner_hz, sample_rate));
            break;
        case 2:
            chain.add(second_order(pass, corner_hz, std::numbers::sqrt2 / 2.0, sample_rate));
            break;
        case 3:
            chain.add(first_order(pass, corner_hz, sample_rate));
            chain.add(second_order(pass, corner_hz, 1.0, sample_rate));
            break;
        default:
            throw std::invalid_argument("Butterworth order must be 1, 2 or 3");
    }
}

void add_dc_block(FilterChain& chain, double corner_hz, double sample_rate) {
    add_butterworth(chain, Pass::High, 1, corner_hz, sample_rate);
}

}  // namespace pelomar::pc
