// The pace of a live run, driven by simulated clocks: a sound device that takes blocks of
// samples at its own rate, a display that refreshes at its own, and a machine that runs
// whenever the pacer lets it, one frame at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "host/pacer.h"

namespace pelomar::host {
namespace {

constexpr double sample_rate = 48'000.0;
constexpr double frame_seconds = 449.0 * 800.0 / 25'175'000.0;  // 70.086 Hz
constexpr std::uint64_t block = 1024;                           // samples per device request

struct PaceCase {
    double display_hz;
    double sound_ppm;  // how far the device's clock is off its nominal rate
};

struct Outcome {
    std::uint64_t gaps = 0;
    std::uint64_t most_queued = 0;
    int longest_repeat = 0;         // refreshes in a row that showed the same frame
    std::uint32_t widest_step = 0;  // frames passed over from one refresh to the next, plus one
    std::uint32_t last_shown = 0;
};

// Ten minutes of a live run.
Outcome simulate(const PaceCase& c) {
    Pacer pacer({48'000, 2'400});
    const double device_rate = sample_rate * (1.0 + c.sound_ppm * 1e-6);
    std::uint32_t frames = 0;
    std::uint64_t produced = 0;
    auto run_machine = [&] {
        while (pacer.may_run()) {
            ++frames;
            const auto position =
                static_cast<std::uint64_t>(std::llround(frames * frame_seconds * sample_rate));
            pacer.produced(position - produced);
            produced = position;
            pacer.frame_done(frames, position);
        }
    };
    Outcome out;
    std::optional<std::uint32_t> previous;
    int repeat = 0;
    std::uint64_t request = 0, refresh = 1;
    run_machine();
    const double end = 600.0;
    for (;;) {
        const double request_time = static_cast<double>(request * block) / device_rate;
        const double refresh_time = static_cast<double>(refresh) / c.display_hz;
        if (std::min(request_time, refresh_time) > end) {
            break;
        }
        if (request_time <= refresh_time) {
            pacer.consume(block, request_time);
            ++request;
        } else {
            const std::optional<std::uint32_t> shown = pacer.frame_at(refresh_time);
            if (shown && previous) {
                EXPECT_GE(*shown, *previous) << "at " << refresh_time << " s";
                repeat = *shown == *previous ? repeat + 1 : 1;
                out.longest_repeat = std::max(out.longest_repeat, repeat);
                out.widest_step = std::max(out.widest_step, *shown - *previous);
            }
            previous = shown;
            ++refresh;
        }
        run_machine();
        out.most_queued = std::max(out.most_queued, pacer.queued());
    }
    out.gaps = pacer.gaps();
    out.last_shown = previous.value_or(0);
    return out;
}

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, SoundNeverRunsDryAndEachRefreshShowsTheNewestFrame) {
    const PaceCase c = GetParam();
    const Outcome out = simulate(c);
    EXPECT_EQ(out.gaps, 0u);
    // The queue holds the target and at most one frame's samples more.
    EXPECT_LE(out.most_queued, 2'400u + 686u);
    // As many refreshes in a row show one frame as the two rates make necessary, no more;
    // and no more frames are passed over than a slower display must.
    const double frame_hz = (1.0 + c.sound_ppm * 1e-6) / frame_seconds;
    EXPECT_LE(out.longest_repeat, static_cast<int>(std::ceil(c.display_hz / frame_hz)));
    EXPECT_LE(out.widest_step, static_cast<std::uint32_t>(std::ceil(frame_hz / c.display_hz)));
    // The picture keeps up with the sound: ten minutes of frames, less the 50 ms queued.
    EXPECT_NEAR(out.last_shown, 600.0 * frame_hz, 6.0);
}

INSTANTIATE_TEST_SUITE_P(Displays, Pacing,
                         ::testing::Values(PaceCase{60, 0}, PaceCase{60, 200}, PaceCase{60, -200},
                                           PaceCase{70, 0}, PaceCase{70, 200}, PaceCase{70, -200},
                                           PaceCase{75, 0}, PaceCase{75, 200}, PaceCase{75, -200},
                                           PaceCase{144, 0}, PaceCase{144, 200},
                                           PaceCase{144, -200}),
                         [](const ::testing::TestParamInfo<PaceCase>& param_info) {
                             const int ppm = static_cast<int>(param_info.param.sound_ppm);
                             return std::to_string(static_cast<int>(param_info.param.display_hz)) +
                                    "Hz_sound" + (ppm < 0 ? "_minus" : "_plus") +
                                    std::to_string(std::abs(ppm)) + "ppm";
                         });

// A machine that stops producing leaves the device without sound: each short request is a
// gap, and the picture stays on the last frame that the sound reached.
TEST(Pacer, StalledMachineIsAGapAndThePictureWaits) {
    Pacer pacer({48'000, 2'400});
    pacer.produced(1'000);
    pacer.frame_done(1, 700);
    pacer.frame_done(2, 1'000);
    EXPECT_EQ(pacer.frame_at(0.0), std::nullopt);
    EXPECT_EQ(pacer.consume(1'024, 0.0), 1'000u);
    EXPECT_EQ(pacer.gaps(), 1u);
    EXPECT_EQ(pacer.frame_at(0.015), 1u);  // 720 samples heard
    EXPECT_EQ(pacer.frame_at(1.0), 2u);
    EXPECT_EQ(pacer.consume(1'024, 1.0), 0u);
    EXPECT_EQ(pacer.gaps(), 2u);
    EXPECT_EQ(pacer.frame_at(2.0), 2u);
    EXPECT_EQ(pacer.next_due(2.0), std::nullopt);
}

}  // namespace
}  // namespace pelomar::host
