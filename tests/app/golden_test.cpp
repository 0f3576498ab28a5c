// Golden frames: a run of the whole demo on the built content, on each output device, whose
// screenshots and port trace must stay as they were recorded. They guard everything at once
// (content, scenes, player and the emulated PC). When a change to what the demo shows or
// sends is intended, record them again with
//     PELOMAR_UPDATE_GOLDEN=1 build/tests/app/app_tests --gtest_filter='Golden*'
// and commit tests/app/golden.txt.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace pelomar {
namespace {

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size,
                    std::uint64_t h = 14695981039346656037ULL) {
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 1099511628211ULL;
    }
    return h;
}

// A hash of the image's pixels (not of the file, whose compression may vary).
std::string pixel_hash(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return "unreadable";
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return "unreadable";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ux%u-%016llx", image.width, image.height,
                  static_cast<unsigned long long>(fnv1a(pixels.data(), pixels.size())));
    return text;
}

std::string file_hash(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    char text[24];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(
                      fnv1a(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    return text;
}

std::map<std::string, std::string> read_golden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(PELOMAR_GOLDEN_FILE);
    std::string name, hash;
    while (in >> name >> hash) {
        golden[name] = hash;
    }
    return golden;
}

// device key at the prompt, the frames to keep, the scenes' Escapes
struct GoldenRun {
    const char* device;
    const char* keys;
};

const GoldenRun golden_runs[] = {
    {"lpt1", "1@20 esc@500 esc@1100 esc@1700"},
    {"speaker", "3@20 esc@500 esc@1100 esc@1700"},
};

TEST(Golden, WholeDemoOnEachDevice) {
    const std::uint32_t frames[] = {10, 300, 626, 900, 1500};
    std::map<std::string, std::string> found;
    for (const GoldenRun& run : golden_runs) {
        test::TempDir dir;
        std::string command = std::string(PELOMAR_BINARY) +
                              " --headless --stop-after 1800 --keys \"" + run.keys +
                              "\" --trace-io " + (dir.path() / "trace").string();
        for (const std::uint32_t frame : frames) {
            command += " --screenshot " + std::to_string(frame) + ":" +
                       (dir.path() / (std::to_string(frame) + ".png")).string();
        }
        command += " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const std::uint32_t frame : frames) {
            found[std::string(run.device) + "-frame-" + std::to_string(frame)] =
                pixel_hash(dir.path() / (std::to_string(frame) + ".png"));
        }
        found[std::string(run.device) + "-trace"] = file_hash(dir.path() / "trace");
    }

    if (std::getenv("PELOMAR_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(PELOMAR_GOLDEN_FILE);
        for (const auto& [name, hash] : found) {
            out << name << ' ' << hash << '\n';
        }
        GTEST_SKIP() << "recorded " << found.size() << " golden values in " << PELOMAR_GOLDEN_FILE;
    }
    EXPECT_EQ(found, read_golden())
        << "what the demo shows or sends has changed; if that is intended, record it again "
           "(see the top of this file)";
}

// A traced run makes every port write through the port decode, so that the trace sees it; an
// untraced one may take the timer and interrupt-controller writes of the player's interrupt
// directly. Both must make the same sound, on each device.
TEST(Golden, SoundIsTheSameWithAndWithoutAPortTrace) {
    for (const GoldenRun& run : golden_runs) {
        SCOPED_TRACE(run.device);
        test::TempDir dir;
        std::string sound[2];
        for (int traced = 0; traced < 2; ++traced) {
            const std::filesystem::path wav = dir.path() / (std::to_string(traced) + ".wav");
            std::string command = std::string(PELOMAR_BINARY) +
                                  " --headless --stop-after 1800 --keys \"" + run.keys +
                                  "\" --wav " + wav.string();
            if (traced == 1) {
                command += " --trace-io " + (dir.path() / "trace").string();
            }
            ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
            std::ifstream in(wav, std::ios::binary);
            sound[traced] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_GT(sound[0].size(), 1'000'000u);
        EXPECT_TRUE(sound[0] == sound[1]) << "the sound differs with a port trace";
    }
}

// The whole demo on the built content, walked through by Escapes, ends by itself with
// status 0 after printing the prompt.
TEST(Golden, DemoOnTheBuiltContentEndsByItself) {
    test::TempDir dir;
    const std::filesystem::path out = dir.path() / "stdout";
    const std::string command = std::string(PELOMAR_BINARY) +
                                " --headless --keys \"1 esc@300 esc@700 esc@1100\" --stop-after "
                                "3000 --trace-ports 40 --trace-io " +
                                (dir.path() / "trace").string() + " >" + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "What sound do you want?\n\r1) To my VudovEviviv in LPT1\n\r2) To my VudovEviviv "
              "in LPT2\n\r3) to my RAZE RE-Davozud\n\rPress 1,2 or 3");
    // Three installations and three removals of the player reprogram timer channel 0; the
    // last removal comes before frame 1,200, long before the machine would be switched off.
    std::ifstream trace(dir.path() / "trace");
    std::string line, last;
    int writes = 0;
    while (std::getline(trace, line)) {
        ++writes;
        last = line;
    }
    EXPECT_EQ(writes, 12);
    EXPECT_LT(std::stoul(last), 1200u) << last;
}

}  // namespace
}  // namespace pelomar
