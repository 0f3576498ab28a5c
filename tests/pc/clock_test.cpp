// The clock's unit conversions, against the same formulas in 128-bit arithmetic.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/clock.h"

namespace pelomar::test {
namespace {

using pc::Wide;

constexpr std::uint64_t ps = pc::picoseconds_per_second;

std::uint64_t wide_ticks_to_time(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<Wide>(n) * ps + pc::timer_clock_hz - 1) /
                                      pc::timer_clock_hz);
}
std::uint64_t wide_time_to_ticks(std::uint64_t t) {
    return static_cast<std::uint64_t>(static_cast<Wide>(t) * pc::timer_clock_hz / ps);
}
std::uint64_t wide_dots_to_time(std::uint64_t d) {
    return static_cast<std::uint64_t>((static_cast<Wide>(d) * ps + pc::dot_clock_hz - 1) /
                                      pc::dot_clock_hz);
}
std::uint64_t wide_time_to_dots(std::uint64_t t) {
    return static_cast<std::uint64_t>(static_cast<Wide>(t) * pc::dot_clock_hz / ps);
}

// Values around every boundary of the split arithmetic, and a spread of others up to the
// end of the clock's range (2^64 ps, 213 days).
std::vector<std::uint64_t> values() {
    std::vector<std::uint64_t> v = {0,
                                    1,
                                    2,
                                    1'006,
                                    1'007,
                                    1'008,
                                    39'999'999,
                                    40'000'000,
                                    1'193'181,
                                    1'193'182,
                                    1'193'183,
                                    ps - 1,
                                    ps,
                                    ps + 1,
                                    140'055'759'423'805ULL,  // where ticks × rest nears 2^64
                                    140'055'759'423'806ULL,
                                    140'055'759'423'807ULL,
                                    ~0ULL - 1,
                                    ~0ULL};
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 2000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        v.push_back(x >> (i % 40 + 2));  // from 2^24 to 2^62
    }
    return v;
}

TEST(Clock, ConversionsAreExact) {
    for (const std::uint64_t n : values()) {
        if (n <= wide_time_to_ticks(~0ULL)) {
            EXPECT_EQ(pc::timer_ticks_to_time(n), wide_ticks_to_time(n)) << n;
            EXPECT_EQ(pc::time_to_timer_ticks(pc::timer_ticks_to_time(n)), n) << n;
            if (n > 0) {  // the last picosecond of the clock before
                EXPECT_EQ(pc::time_to_timer_ticks(pc::timer_ticks_to_time(n) - 1), n - 1) << n;
            }
        }
        if (n <= wide_time_to_dots(~0ULL)) {
            EXPECT_EQ(pc::dots_to_time(n), wide_dots_to_time(n)) << n;
        }
        EXPECT_EQ(pc::time_to_timer_ticks(n), wide_time_to_ticks(n)) << n;
        EXPECT_EQ(pc::time_to_dots(n), wide_time_to_dots(n)) << n;
    }
}

// A time's dots from its distance to an earlier dot's start, as the input status counts
// them within a frame, are those of the whole time: at a dot's start and one picosecond
// either side of the later dot edges.
TEST(Clock, DotsFromAnEarlierDotsStartAreExact) {
    for (const std::uint64_t d : values()) {
        if (d > wide_time_to_dots(~0ULL) / 2) {
            continue;
        }
        const pc::Time start = pc::dots_to_time(d);
        const std::uint64_t excess = pc::dots_to_time_excess(d);
        ASSERT_LT(excess, 1'007u);
        for (const std::uint64_t later : {0ULL, 1ULL, 639ULL, 640ULL, 1'006ULL, 359'199ULL}) {
            const pc::Time edge = pc::dots_to_time(d + later);
            for (const pc::Time t : {edge - 1, edge, edge + 1}) {
                if (t < start || t > edge + 1) {
                    continue;  // before the start, or below time 0
                }
                EXPECT_EQ(d + ((t - start) * 1'007 + excess) / 40'000'000, pc::time_to_dots(t))
                    << d << " + " << t - start << " ps";
            }
        }
    }
}

}  // namespace
}  // namespace pelomar::test
