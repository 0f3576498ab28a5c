#include "pc/sound/place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace pelomar::pc {
namespace {

__extension__ typedef unsigned __int128 Wide128;

// The place by its definition, with a full division: τ_q = ⌈t × rate × 2^32 / 10^12⌉.
SamplePlace place_by_division(Time t, std::uint32_t rate) {
    const Wide128 exact = static_cast<Wide128>(t) * rate << 32;
    const Wide128 tau = (exact + picoseconds_per_second - 1) / picoseconds_per_second;
    const auto next = static_cast<std::uint64_t>((tau + 0xFFFF'FFFF) >> 32);
    return {next, static_cast<std::uint32_t>((static_cast<Wide128>(next) << 32) - tau)};
}

// The rates at the ends of the range, the usual ones, and some that share few factors with
// 10^12 (whose instants fall on the finest grid of 1/5^12).
constexpr std::uint32_t rates[] = {8'000,  8'001,  11'025,  22'050,  44'100,
                                   48'000, 96'000, 192'000, 383'999, 384'000};

void expect_placed_as_by_division(SamplePlacer& placer, Time t, std::uint32_t rate) {
    const SamplePlace got = placer.place_of(t);
    const SamplePlace want = place_by_division(t, rate);
    ASSERT_EQ(got.next, want.next) << "rate " << rate << ", t " << t;
    ASSERT_EQ(got.phase, want.phase) << "rate " << rate << ", t " << t;
}

constexpr std::uint64_t five_12 = 244'140'625;

// a^-1 modulo 5^12 for a prime to 5, as a^(φ(5^12) − 1).
std::uint64_t inverse_mod_five_12(std::uint64_t a) {
    std::uint64_t result = 1;
    std::uint64_t base = a % five_12;
    for (std::uint64_t e = 4 * five_12 / 5 - 1; e > 0; e >>= 1) {
        if (e & 1) {
            result = static_cast<std::uint64_t>(static_cast<Wide128>(result) * base % five_12);
        }
        base = static_cast<std::uint64_t>(static_cast<Wide128>(base) * base % five_12);
    }
    return result;
}

// The times that the rounding up can get wrong: a sample's own instant and the picoseconds
// either side, the instants whose τ × 2^32 is whole, the ends of a second.
TEST(SamplePlacer, EdgesOfSamplesAndSecondsAreExact) {
    for (const std::uint32_t rate : rates) {
        SamplePlacer placer(rate);
        std::vector<Time> times = {0,
                                   1,
                                   picoseconds_per_second - 1,
                                   picoseconds_per_second,
                                   picoseconds_per_second + 1,
                                   7 * picoseconds_per_second - 1};
        for (std::uint64_t n = 0; n < 2'000; ++n) {
            const std::uint64_t sample = 1 + n * 997 % rate + (n % 3) * rate;
            const Time instant = static_cast<Time>(
                (static_cast<Wide128>(sample) * picoseconds_per_second + rate - 1) / rate);
            times.insert(times.end(), {instant - 1, instant, instant + 1});
            // τ × 2^32 whole: t a multiple of 10^12 / gcd(rate × 2^32, 10^12).
            times.push_back(n * five_12);
        }
        // τ × 2^32 a 5^12-th above or below a whole number, the nearest that it comes without
        // being whole (where the rate is prime to 5).
        if (rate % 5 != 0) {
            const std::uint64_t r = inverse_mod_five_12((std::uint64_t{rate} << 20) % five_12);
            for (std::uint64_t k = 0; k < 4'000; k += 7) {
                times.insert(times.end(), {k * five_12 + r, (k + 1) * five_12 - r});
            }
        }
        for (const Time t : times) {
            expect_placed_as_by_division(placer, t, rate);
        }
    }
}

// Every picosecond of a stretch at the start of a second and one at its end, then times at
// random over 10^5 s, going back and forth between seconds as well as forward.
TEST(SamplePlacer, EveryTimeOfLongStretchesAndRandomTimesAreExact) {
    for (const std::uint32_t rate : {48'000u, 44'100u, 384'000u}) {
        SamplePlacer placer(rate);
        for (Time t = 0; t < 2'000'000; ++t) {
            expect_placed_as_by_division(placer, t, rate);
        }
        for (Time t = 5 * picoseconds_per_second - 2'000'000; t < 5 * picoseconds_per_second; ++t) {
            expect_placed_as_by_division(placer, t, rate);
        }
    }
    std::mt19937_64 random(20'241'224);
    std::uniform_int_distribution<Time> any_time(0, 100'000 * picoseconds_per_second);
    std::uniform_int_distribution<Time> soon(0, 200'000'000);
    for (const std::uint32_t rate : rates) {
        SamplePlacer placer(rate);
        Time t = 0;
        for (int n = 0; n < 200'000; ++n) {
            // Mostly the next change a little later, as the devices report them.
            t = n % 16 == 0 ? any_time(random) : t + soon(random);
            expect_placed_as_by_division(placer, t, rate);
        }
    }
}

}  // namespace
}  // namespace pelomar::pc
