#include "pc/sound/place.h"

namespace pelomar::pc {

SamplePlacer::SamplePlacer(std::uint32_t rate) : rate_(rate) {
    // R = ⌈rate × 2^100 / 10^12⌉ < 2^79 for rate ≤ 384,000 (rate × 2^100 < 2^119).
    const Product scaled = static_cast<Product>(rate) << 100;
    const Product reciprocal = (scaled + picoseconds_per_second - 1) / picoseconds_per_second;
    reciprocal_low_ = static_cast<std::uint64_t>(reciprocal);
    reciprocal_high_ = static_cast<std::uint64_t>(reciprocal >> 64);
}

}  // namespace pelomar::pc
