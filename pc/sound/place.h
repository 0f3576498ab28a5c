#pragma once

// Where an instant of the virtual clock falls among the output samples, to 1/2^32 sample.

#include <cstdint>

#include "pc/clock.h"

namespace pelomar::pc {

// The place of an instant: `next`, the first sample not due at it (sample n is due once the
// clock has passed its instant n / rate), and `phase`, how far the instant lies before that
// sample, in 1/2^32 sample (0 when it is the sample's own instant).
struct SamplePlace {
    std::uint64_t next;
    std::uint32_t phase;
};

class SamplePlacer {
public:
    // rate: samples a second, 8,000 to 384,000.
    explicit SamplePlacer(std::uint32_t rate);

    // The instant τ = rest × rate / 10^12 samples into its second, rounded up to 1/2^32
    // sample: τ_q = ⌈rest × rate × 2^32 / 10^12⌉, by one product with a 79-bit reciprocal
    // instead of a division. Why the result is exact: x = rest × rate × 2^32 / 10^12 is a
    // multiple of 1/5^12, so ⌈x⌉ = ⌊x + y⌋ for every y in [1 − 1/5^12, 1). With
    // R = ⌈rate × 2^100 / 10^12⌉ (an excess under 1) and C = 2^68 − 10^12,
    // (rest × R + C) / 2^68 = x + y with y in [1 − 10^12 / 2^68, 1 − (10^12 − rest) / 2^68),
    // inside that range as 10^12 × 5^12 < 2^68 and rest < 10^12. The product stays under
    // 2^119. The whole sample ⌈τ_q / 2^32⌉ is ⌈τ⌉; with (2^32 − 1) 2^68 added to C, it is
    // the sum's top bits (over 2^100), and the phase 2^32 ⌈τ_q / 2^32⌉ − τ_q the complement
    // of the 32 bits of the sum over 2^68.
    SamplePlace place_of(Time t) {
        if (t - second_start_ >= picoseconds_per_second) {
            // Times rarely leave the second of the one before: a division only then.
            const std::uint64_t seconds = t / picoseconds_per_second;
            second_start_ = seconds * picoseconds_per_second;
            second_first_sample_ = seconds * rate_;
        }
        const std::uint64_t rest = t - second_start_;
        const Product low = static_cast<Product>(rest) * reciprocal_low_ + offset;
        // τ_q + 2^32 − 1 < 2^52 in 1/2^32 sample, over 2^4.
        const std::uint64_t high = static_cast<std::uint64_t>(low >> 64) + rest * reciprocal_high_;
        return {second_first_sample_ + (high >> 36), ~static_cast<std::uint32_t>(high >> 4)};
    }

private:
    __extension__ typedef unsigned __int128 Product;
    // C + (2^32 − 1) 2^68, which rounds τ_q up to its whole sample.
    static constexpr Product offset = (Product{1} << 100) - picoseconds_per_second;

    std::uint64_t rate_;
    std::uint64_t reciprocal_low_;   // R mod 2^64
    std::uint64_t reciprocal_high_;  // R / 2^64, under 2^15
    Time second_start_ = 0;          // the second of the latest instant placed, in picoseconds
    std::uint64_t second_first_sample_ = 0;  // and its first sample
};

}  // namespace pelomar::pc
