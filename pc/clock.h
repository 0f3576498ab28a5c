#pragma once

// The virtual clock's units. Time is a 64-bit count of picoseconds since power-on. Periodic
// events are placed at origin + n × period with exact integer arithmetic, so nothing drifts.

#include <cstdint>
#include <limits>

#include "machine/hardware.h"

namespace pelomar::pc {

using Time = std::uint64_t;  // picoseconds since power-on

// The time of an event that is not coming.
inline constexpr Time never = std::numeric_limits<Time>::max();

__extension__ typedef unsigned __int128 Wide;

inline constexpr std::uint64_t picoseconds_per_second = 1'000'000'000'000ULL;
using machine::dot_clock_hz;    // VGA dot clock
using machine::timer_clock_hz;  // 8254 input clock

// The conversions below are exact and use 64-bit division by constants only (which compiles
// to multiplications): each splits its argument by the ratio's denominator, so that no
// intermediate product exceeds 64 bits.

// Time at which timer input clock number `ticks` begins: the first picosecond at or after
// the exact instant, so that time_to_timer_ticks(timer_ticks_to_time(n)) == n.
constexpr Time timer_ticks_to_time(std::uint64_t ticks) {
    constexpr std::uint64_t whole = picoseconds_per_second / timer_clock_hz;  // 838,095
    constexpr std::uint64_t rest = picoseconds_per_second % timer_clock_hz;
    // Every time that a Time holds (2^64 ps, 213 days) is under 2.2 × 10^13 ticks, for which
    // ticks × rest stays far below 2^64.
    return ticks * whole + (ticks * rest + timer_clock_hz - 1) / timer_clock_hz;
}

// Timer input clocks completed by time t (rounded down): ⌊x⌋ for x = t × 1,193,182 / 10^12,
// by one product with a reciprocal instead of divisions, as the speaker's reload asks at
// every timer interrupt. Why it is exact: x is a multiple of 1/D for D = 10^12 /
// gcd(1,193,182, 10^12) = 5 × 10^11, so ⌊x + y⌋ = ⌊x⌋ for every y in [0, 1/D). With
// M = ⌈1,193,182 × 2^103 / 10^12⌉ (an excess under 1, M < 2^84), t × M / 2^103 = x + y with
// y < t / 2^103 < 2^-39 < 1/D, as t < 2^64 and D < 2^39. The product, under 2^148, is taken
// as t × (M mod 2^64) and t × ⌊M / 2^64⌋.
constexpr std::uint64_t time_to_timer_ticks(Time t) {
    constexpr int shift = 103;
    constexpr Wide m =
        ((Wide{timer_clock_hz} << shift) + picoseconds_per_second - 1) / picoseconds_per_second;
    static_assert(picoseconds_per_second / 2 < (std::uint64_t{1} << (shift - 64)) &&
                  timer_clock_hz % 2 == 0 && timer_clock_hz % 4 != 0 && timer_clock_hz % 5 != 0);
    const Wide low = Wide{t} * static_cast<std::uint64_t>(m);
    const Wide high = Wide{t} * static_cast<std::uint64_t>(m >> 64);
    return static_cast<std::uint64_t>((high + (low >> 64)) >> (shift - 64));
}

// One dot lasts 10^12 / 25,175,000 = 40,000,000 / 1,007 picoseconds.
inline constexpr std::uint64_t dot_ps_numerator = 40'000'000;
inline constexpr std::uint64_t dot_ps_denominator = 1'007;
static_assert(dot_clock_hz * dot_ps_numerator == picoseconds_per_second * dot_ps_denominator);

// Time at which dot number `dots` begins (rounded up, as above).
constexpr Time dots_to_time(std::uint64_t dots) {
    const std::uint64_t whole = dots / dot_ps_denominator;
    const std::uint64_t rest = dots % dot_ps_denominator;
    return whole * dot_ps_numerator +
           (rest * dot_ps_numerator + dot_ps_denominator - 1) / dot_ps_denominator;
}

// How far dots_to_time(dots) rounds up, in units of 1/1,007 ps (0 to 1,006): t × 1,007 −
// dots × 40,000,000 for t = dots_to_time(dots). Times after t then convert to dots from
// their distance δ alone: time_to_dots(t + δ) = dots + (δ × 1,007 + excess) / 40,000,000.
constexpr std::uint64_t dots_to_time_excess(std::uint64_t dots) {
    const std::uint64_t rest = dots % dot_ps_denominator;
    return (dot_ps_denominator - rest * dot_ps_numerator % dot_ps_denominator) % dot_ps_denominator;
}

constexpr std::uint64_t time_to_dots(Time t) {
    const std::uint64_t whole = t / dot_ps_numerator;
    const std::uint64_t rest = t % dot_ps_numerator;
    return whole * dot_ps_denominator + rest * dot_ps_denominator / dot_ps_numerator;
}

}  // namespace pelomar::pc
