// The web page's C interface: one frame per call, the same frames and sound as a machine run
// directly, keys between frames, and a clean end however the run stops.

#include "web/api/pelomar_web.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/run_demo.h"
#include "pc/key_script.h"
#include "pc/pc.h"
#include "tests/support/minimal_data.h"

namespace pelomar {
namespace {

struct Destroy {
    void operator()(PelomarDemo* demo) const { pelomar_destroy(demo); }
};
using Demo = std::unique_ptr<PelomarDemo, Destroy>;

// Runs one frame; true when it ended in a frame, false when the demo ended instead.
bool run_frame(PelomarDemo* demo) {
    pelomar_run_frame(demo);
    return pelomar_ended(demo) == 0;
}

Demo create(const char* data, const char* keys, std::uint32_t stop_after,
            std::uint32_t rate = 48'000) {
    Demo demo(pelomar_create(data, keys, rate, stop_after));
    EXPECT_NE(demo, nullptr) << pelomar_create_error();
    return demo;
}

// What the machine gives when it is run directly, as the headless front end runs it.
struct DirectRun final : pc::FrameSink, pc::SoundSink {
    DirectRun(const char* data, const char* keys, std::uint32_t stop_after, std::uint32_t frame)
        : wanted(frame) {
        pc::PcConfig config;
        config.data_dir = data;
        config.keys = pc::parse_key_script(keys).events;
        config.stop_after_frame = stop_after;
        pc::PcSinks sinks;
        sinks.frames = this;
        sinks.sound = this;
        pc::Pc machine(config, sinks);
        try {
            driver::run_demo(machine);
        } catch (const pc::PowerOff&) {
        }
        machine.flush_sound();
    }
    void frame_done(std::uint32_t number, const pc::Frame& frame) override {
        if (number == wanted) {
            for (const std::uint32_t p : frame.rgb().pixels) {
                rgba.insert(rgba.end(),
                            {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), 0xFF});
            }
        }
    }
    void sound_block(std::span<const std::int16_t> samples) override {
        sound.insert(sound.end(), samples.begin(), samples.end());
    }
    std::uint32_t wanted;
    std::vector<std::uint8_t> rgba;
    std::vector<std::int16_t> sound;
};

TEST(WebApi, WrongArgumentsAreRefusedWithAReason) {
    test::TempDir dir;
    struct Case {
        const char* data;
        const char* keys;
        std::uint32_t rate;
        const char* says;
    };
    const std::string nowhere = (dir.path() / "nowhere").string();
    const Case cases[] = {
        {nowhere.c_str(), "1", 48'000, "does not exist"},
        {nullptr, "1", 48'000, "does not exist"},
        {dir.path().c_str(), "esc@x", 48'000, "esc@x"},
        {dir.path().c_str(), "1", 7'999, "sample rate 7999 Hz"},
        {dir.path().c_str(), "1", 384'001, "sample rate 384001 Hz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pelomar_create(c.data, c.keys, c.rate, 0), nullptr);
        EXPECT_NE(std::strstr(pelomar_create_error(), c.says), nullptr)
            << c.says << " not in: " << pelomar_create_error();
    }
    Demo fine = create(dir.path().c_str(), nullptr, 0);
    EXPECT_STREQ(pelomar_create_error(), "");
}

// Each call finishes exactly one frame, and a frame in scene 1 and the whole sound equal
// those of a direct run, sample for sample.
TEST(WebApi, FramesAndSoundEqualADirectRun) {
    constexpr std::uint32_t stop = 200;
    constexpr std::uint32_t shown = 150;
    const DirectRun direct(PELOMAR_DATA_DIR, "1", stop, shown);
    ASSERT_FALSE(direct.rgba.empty());

    Demo demo = create(PELOMAR_DATA_DIR, "1", stop);
    EXPECT_EQ(pelomar_frame_pixels(demo.get()), nullptr);
    std::vector<std::int16_t> sound;
    for (std::uint32_t frame = 0; frame <= stop; ++frame) {
        ASSERT_TRUE(run_frame(demo.get()));
        ASSERT_EQ(pelomar_frame_number(demo.get()), frame);
        const std::int16_t* samples = pelomar_sound_samples(demo.get());
        sound.insert(sound.end(), samples, samples + pelomar_sound_count(demo.get()));
        // The sound reaches the end of the frame: every sample whose instant lies before it.
        const double due = pelomar_seconds(demo.get()) * 48'000;
        EXPECT_NEAR(static_cast<double>(sound.size()), due, 1.0) << "frame " << frame;
        if (frame == shown) {
            const std::uint8_t* pixels = pelomar_frame_pixels(demo.get());
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(std::memcmp(pixels, direct.rgba.data(), direct.rgba.size()), 0);
        }
    }
    EXPECT_FALSE(run_frame(demo.get()));
    EXPECT_EQ(pelomar_ended(demo.get()), 1);
    EXPECT_EQ(pelomar_exit_code(demo.get()), -1);  // switched off, not exited
    EXPECT_EQ(pelomar_frame_pixels(demo.get()), nullptr);
    const std::int16_t* rest = pelomar_sound_samples(demo.get());
    sound.insert(sound.end(), rest, rest + pelomar_sound_count(demo.get()));
    EXPECT_EQ(sound, direct.sound);
    EXPECT_FALSE(run_frame(demo.get()));
    EXPECT_EQ(pelomar_key_down(demo.get(), "esc"), 0);
}

// A key pressed between frames reaches the sound prompt: the music starts only after it.
TEST(WebApi, KeysBetweenFramesReachThePrompt) {
    Demo demo = create(PELOMAR_DATA_DIR, "", 0);
    auto sound_in_frames = [&](int frames) {
        bool heard = false;
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(run_frame(demo.get()));
            const std::int16_t* s = pelomar_sound_samples(demo.get());
            for (std::uint32_t k = 0; k < pelomar_sound_count(demo.get()); ++k) {
                heard = heard || s[k] != 0;
            }
        }
        return heard;
    };
    EXPECT_FALSE(sound_in_frames(300));  // waiting at the prompt
    EXPECT_EQ(pelomar_scene(demo.get()), 0);
    EXPECT_EQ(pelomar_key_down(demo.get(), "no-such-key"), 0);
    EXPECT_EQ(pelomar_key_down(demo.get(), "1"), 1);
    sound_in_frames(2);
    EXPECT_EQ(pelomar_key_up(demo.get(), "1"), 1);
    EXPECT_TRUE(sound_in_frames(400));
    EXPECT_EQ(pelomar_scene(demo.get()), 1);
    EXPECT_EQ(pelomar_ended(demo.get()), 0);
}

// The demo runs through its three scenes on Escape and exits with code 0; a machine freed in
// the middle of the demo, or before it ran, unwinds cleanly.
TEST(WebApi, TheDemoEndsByItselfOrIsFreedAtAnyTime) {
    test::TempDir dir;
    test::write_minimal_data_files(dir);
    Demo demo = create(dir.path().c_str(), "1 esc@50 esc@100 esc@150", 0);
    std::uint32_t frames = 0;
    std::vector<int> scenes;  // each scene that ran, in order
    while (run_frame(demo.get())) {
        ASSERT_LT(++frames, 1000U);
        if (scenes.empty() || scenes.back() != pelomar_scene(demo.get())) {
            scenes.push_back(pelomar_scene(demo.get()));
        }
    }
    EXPECT_EQ(scenes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pelomar_exit_code(demo.get()), 0);
    EXPECT_STREQ(pelomar_failure(demo.get()), "");
    // The last Escape comes as frame 150 begins; the demo exits before that frame's image is
    // done.
    EXPECT_EQ(pelomar_frame_number(demo.get()), 149U);

    for (const int run : {0, 1, 40}) {
        Demo early = create(dir.path().c_str(), "1", 0);
        for (int i = 0; i < run; ++i) {
            ASSERT_TRUE(run_frame(early.get()));
        }
    }
}

}  // namespace
}  // namespace pelomar
