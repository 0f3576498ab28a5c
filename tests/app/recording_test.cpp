// Recordings as users make them: exact rate and sound, lossless frames equal to the
// screenshots, files that survive a stop and vanish on a failure, and a recording when there
// is no display.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/minimal_data.h"

namespace pelomar {
namespace {

using test::output_of;
using test::Result;

// Samples of 48,000 Hz sound per frame of 125,875 / 1,796 Hz.
constexpr double samples_per_frame = 48'000.0 * 1'796.0 / 125'875.0;

std::string probe(const std::filesystem::path& file, const std::string& stream,
                  const std::string& entries) {
    std::string text = output_of("ffprobe -v error -select_streams " + stream +
                                 " -count_packets -show_entries stream=" + entries +
                                 " -of default=noprint_wrappers=1:nokey=1 '" + file.string() + "'");
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files.push_back(entry.path().filename());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Recording : public testing::Test {
protected:
    void SetUp() override {
        if (!test::have_ffmpeg()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        test::write_minimal_data_files(data_);
    }
    std::string data() const { return "--headless --data " + data_.path().string(); }

    test::TempDir data_;
    test::TempDir out_;
};

// Over 3,000 frames a rate off by a thousandth, or sound that drifts from the picture, would
// show by far more than a frame.
TEST_F(Recording, KeepsTheVgaRateAndTheSoundInStepOverALongRun) {
    const std::filesystem::path video = out_.path() / "long.mp4";
    const Result r = test::run_pelomar(
        data() + " --keys 1 --stop-after 3000 --video-size 640x400 --video " + video.string(),
        out_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line: standard error is no terminal
    EXPECT_EQ(
        probe(video, "v", "codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_packets"),
        "h264\n640\n400\n125875/1796\n125875/1796\n3001");
    EXPECT_EQ(probe(video, "a", "codec_name,sample_rate,time_base"), "aac\n48000\n1/48000");
    // The sound's length as the file states it (decoding would add the padding of the last
    // AAC packet).
    const double frames = 3001;
    EXPECT_NEAR(std::stod(probe(video, "a", "duration_ts")), frames * samples_per_frame,
                samples_per_frame);
}

// Every frame of a lossless recording is the screenshot of that frame, each VGA pixel a
// 5 x 6 block at the default size.
TEST_F(Recording, LosslessFramesAreTheScreenshotsScaledByWholePixels) {
    const std::filesystem::path video = out_.path() / "exact.mkv";
    constexpr int last = 6;
    std::string shots;
    for (int f = 0; f <= last; ++f) {
        shots += " --screenshot " + std::to_string(f) + ":" +
                 (out_.path() / ("f" + std::to_string(f) + ".png")).string();
    }
    // The built content, so that the frames hold pictures rather than one colour.
    const Result r = test::run_pelomar(
        "--headless --data " PELOMAR_DATA_DIR " --keys 1 --stop-after " + std::to_string(last) +
            " --video-codec lossless --video " + video.string() + shots,
        out_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probe(video, "v", "codec_name,width,height"), "ffv1\n1600\n1200");
    EXPECT_EQ(probe(video, "a", "codec_name"), "flac");
    const std::filesystem::path raw = out_.path() / "frames.rgb";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + video.string() +
                           "' -map 0:v -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'")
                              .c_str()),
              0);
    const std::string decoded = test::slurp(raw);
    constexpr std::size_t frame_bytes = 1600 * 1200 * 3;
    ASSERT_EQ(decoded.size(), (last + 1) * frame_bytes);
    for (int f = 1; f <= last; ++f) {  // mode 0Dh from frame 1 on
        SCOPED_TRACE("frame " + std::to_string(f));
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        const std::string file = (out_.path() / ("f" + std::to_string(f) + ".png")).string();
        ASSERT_NE(png_image_begin_read_from_file(&png, file.c_str()), 0);
        png.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> shot(PNG_IMAGE_SIZE(png));
        ASSERT_NE(png_image_finish_read(&png, nullptr, shot.data(), 0, nullptr), 0);
        ASSERT_EQ(png.width, 640u);
        int mismatches = 0;
        for (int y = 0; y < 1200 && mismatches == 0; ++y) {
            for (int x = 0; x < 1600; ++x) {
                // Video pixel (x, y) shows VGA pixel (x / 5, y / 6): screenshot column
                // 2 × (x / 5), scan line y / 3.
                const std::size_t from = (static_cast<std::size_t>(y / 3) * 640 + 2 * (x / 5)) * 3;
                const std::size_t to =
                    f * frame_bytes + (static_cast<std::size_t>(y) * 1600 + x) * 3;
                for (int c = 0; c < 3; ++c) {
                    if (static_cast<std::uint8_t>(decoded[to + c]) != shot[from + c]) {
                        ADD_FAILURE() << "first difference at " << x << "," << y;
                        ++mismatches;
                        break;
                    }
                }
                if (mismatches != 0) {
                    break;
                }
            }
        }
    }
}

// The default MP4 keeps every VGA pixel one colour: each 5 x 6 block of a decoded frame is
// a single colour, the screenshot's to the rounding of the colour conversion, with no colour
// blended across a block edge (4:2:0 blends across every second one). --video-chroma 420
// gives the 4:2:0 file for players that refuse 4:4:4.
TEST_F(Recording, TheDefaultMp4HasNoBlendedBlock) {
    constexpr int frame = 40;  // scene 1's first picture, dithered all over
    const std::filesystem::path shot = out_.path() / "shot.png";
    const std::filesystem::path video = out_.path() / "sharp.mp4";
    const Result r =
        test::run_pelomar("--headless --data " PELOMAR_DATA_DIR " --keys 1 --stop-after " +
                              std::to_string(frame) + " --video " + video.string() +
                              " --screenshot " + std::to_string(frame) + ":" + shot.string(),
                          out_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probe(video, "v", "codec_name,profile,pix_fmt,width,height"),
              "h264\nHigh 4:4:4 Predictive\n1600\n1200\nyuv444p");
    const std::filesystem::path raw = out_.path() / "frame.rgb";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + video.string() +
                           "' -map 0:v -vf 'select=eq(n\\," + std::to_string(frame) +
                           ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'")
                              .c_str()),
              0);
    const std::string decoded = test::slurp(raw);
    ASSERT_EQ(decoded.size(), 1600u * 1200u * 3u);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, shot.string().c_str()), 0);
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> screenshot(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, screenshot.data(), 0, nullptr), 0);
    auto pixel = [&](int x, int y, int c) {
        return static_cast<std::uint8_t>(decoded[(static_cast<std::size_t>(y) * 1600 + x) * 3 + c]);
    };
    int blended = 0;
    int colours = 0;
    std::uint8_t last_red = 0;
    for (int by = 0; by < 200; ++by) {
        for (int bx = 0; bx < 320; ++bx) {
            const std::size_t at = (static_cast<std::size_t>(by) * 2 * 640 + 2 * bx) * 3;
            bool one_colour = true;
            for (int y = by * 6; y < by * 6 + 6; ++y) {
                for (int x = bx * 5; x < bx * 5 + 5; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        one_colour = one_colour && pixel(x, y, c) == pixel(bx * 5, by * 6, c) &&
                                     std::abs(pixel(x, y, c) - screenshot[at + c]) <= 2;
                    }
                }
            }
            if (!one_colour && blended++ == 0) {
                ADD_FAILURE() << "the block of VGA pixel " << bx << "," << by
                              << " is not one colour, or not the screenshot's";
            }
            colours += pixel(bx * 5, by * 6, 0) != last_red;
            last_red = pixel(bx * 5, by * 6, 0);
        }
    }
    EXPECT_EQ(blended, 0);
    EXPECT_GT(colours, 10'000);  // a picture of many edges, not a plain screen

    const std::filesystem::path older = out_.path() / "older.mp4";
    const Result r420 = test::run_pelomar(
        data() + " --keys 1 --stop-after 5 --video-chroma 420 --video " + older.string(), out_);
    ASSERT_EQ(r420.status, 0) << r420.err;
    EXPECT_EQ(probe(older, "v", "profile,pix_fmt"), "High\nyuv420p");
}

// ffmpeg interleaves picture and sound, so at the end it may want the rest of one stream
// before it takes the rest of the other: a recording of any length is complete, with every
// frame. These lengths once left ffmpeg waiting for the end of the sound while the last
// frames waited for it.
TEST_F(Recording, EveryLengthEndsWithEveryFrame) {
    struct Case {
        int last_frame;
        const char* codec;
        const char* file;
    };
    const Case cases[] = {
        {20, "lossless", "a.mkv"},
        {45, "lossless", "b.mkv"},
        {100, "lossless", "c.mkv"},
        {45, "h264", "d.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " to frame " + std::to_string(c.last_frame));
        const std::filesystem::path video = out_.path() / c.file;
        const Result r = test::run_pelomar(
            data() + " --keys 1 --stop-after " + std::to_string(c.last_frame) +
                " --video-size 640x400 --video-codec " + c.codec + " --video " + video.string(),
            out_, "timeout 20");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(probe(video, "v", "nb_read_packets"), std::to_string(c.last_frame + 1));
        // The sound decoded, to the last frame (AAC adds up to a packet of padding).
        const std::filesystem::path said = out_.path() / "decode.txt";
        const std::string sound_bytes =
            output_of("ffmpeg -nostdin -v error -i '" + video.string() +
                      "' -map 0:a -f s16le -ac 1 - 2>'" + said.string() + "' | wc -c");
        EXPECT_NEAR(std::stod(sound_bytes) / 2, (c.last_frame + 1) * samples_per_frame,
                    1024 + samples_per_frame)
            << "ffmpeg said: " << output_of("cat '" + said.string() + "'")
            << "; the file's sound: " << probe(video, "a", "nb_read_packets") << " packets";
    }
}

// A real signal to a running recording: it stops at the end of a frame, and every output is
// complete: a video that ffprobe reads through, a WAV whose header matches its data.
TEST_F(Recording, SurvivesSigintAndSigterm) {
    struct Case {
        int signal;
        int status;
        const char* name;
        const char* codec;
        const char* file;
    };
    const Case cases[] = {
        {SIGINT, 130, "SIGINT", "h264", "cut.mp4"},
        {SIGTERM, 143, "SIGTERM", "h264", "cut.mp4"},
        {SIGINT, 130, "SIGINT", "lossless", "cut.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.codec);
        test::TempDir dir;
        const std::filesystem::path video = dir.path() / c.file;
        const std::filesystem::path wav = dir.path() / "cut.wav";
        const std::string err = (dir.path() / "err.txt").string();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(err.c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            const std::string data_dir = data_.path().string();
            execl(PELOMAR_BINARY, PELOMAR_BINARY, "--headless", "--data", data_dir.c_str(),
                  "--keys", "1", "--stop-after", "1000000", "--video-size", "640x400",
                  "--video-codec", c.codec, "--video", video.c_str(), "--wav", wav.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Under way once ffmpeg has begun the file under its temporary name.
        bool begun = false;
        for (int i = 0; i < 500 && !begun; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& name : files_in(dir.path())) {
                begun = begun || (name.extension() == video.extension() &&
                                  std::filesystem::file_size(dir.path() / name) > 10'000);
            }
        }
        EXPECT_TRUE(begun);
        kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string said = test::slurp(err);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::string("stopped by ") + c.name), std::string::npos) << said;

        EXPECT_EQ(files_in(dir.path()),
                  (std::vector<std::filesystem::path>{c.file, "cut.wav", "err.txt"}));
        const std::string frames = probe(video, "v", "nb_read_packets");
        ASSERT_FALSE(frames.empty());
        EXPECT_GT(std::stoi(frames), 10);
        const std::string bytes = test::slurp(wav);
        ASSERT_GE(bytes.size(), 44u);
        auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
        };
        EXPECT_EQ(u32(4), bytes.size() - 8);
        EXPECT_EQ(u32(40), bytes.size() - 44);
        // The sound runs to the last frame, as in the video.
        EXPECT_NEAR((bytes.size() - 44) / 2.0, std::stoi(frames) * samples_per_frame,
                    samples_per_frame);
    }
}

// A disk that fills (here a file size limit: the system refuses the write as it would on a
// full disk) leaves nothing at the path and no temporary file, and says why.
TEST_F(Recording, AFailedWriteLeavesNothingAtThePath) {
    const std::string cases[] = {"--wav out.wav", "--trace-io out.trace", "--screenshot 50:out.png",
                                 "--video out.mp4"};
    for (const std::string& output : cases) {
        SCOPED_TRACE(output);
        test::TempDir dir;
        const Result r =
            test::run_pelomar(data() + " --keys 1 --stop-after 200 " + output, dir,
                              "cd '" + dir.path().string() + "' && ulimit -f 1 && trap '' XFSZ &&");
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("cannot write out."), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(dir.path()),
                  (std::vector<std::filesystem::path>{"stderr.txt", "stdout.txt"}));
    }
}

// A device at the path is written where it is, not replaced by a file: the sound, trace and
// screenshots go into /dev/null, which stays the device. ffmpeg cannot tell a video format from
// that name, and says so in one line.
TEST_F(Recording, ADeviceAtThePathIsWrittenInPlace) {
    const Result r = test::run_pelomar(data() +
                                           " --keys 1 --stop-after 100 --wav /dev/null "
                                           "--trace-io /dev/null --screenshot 50:/dev/null",
                                       out_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const Result video =
        test::run_pelomar(data() + " --keys 1 --stop-after 100 --video /dev/null", out_);
    EXPECT_EQ(video.status, 3);
    EXPECT_EQ(std::count(video.err.begin(), video.err.end(), '\n'), 1) << video.err;
    EXPECT_EQ(video.err.rfind("pelomar: cannot write /dev/null: ", 0), 0) << video.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A format that ffmpeg refuses ends the run at once, not after it: the trace of the same run
// stops within its first frames. Without ffmpeg, the run does not start.
TEST_F(Recording, ARefusedFormatFailsBeforeTheRun) {
    const std::filesystem::path trace = out_.path() / "run.trace";
    const Result r =
        test::run_pelomar(data() + " --keys 1 --stop-after 100000 --trace-io " + trace.string() +
                              " --video " + (out_.path() / "run.xyz").string(),
                          out_);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("Unable to find a suitable output format"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out_.path() / "run.xyz"));
    const std::string lines = test::slurp(trace);
    const std::string last_line = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
    EXPECT_LT(std::stoi(last_line), 10) << last_line;  // its frame number

    const Result none = test::run_pelomar(
        data() + " --keys 1 --stop-after 30 --video " + (out_.path() / "run.mp4").string(), out_,
        "env PATH=/nonexistent");
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("needs the ffmpeg program"), std::string::npos) << none.err;
}

// With no display, the live front end records instead: to pelomar.mp4 in an empty working
// directory, saying so before and where it went after.
TEST_F(Recording, NoDisplayMakesARecording) {
    test::TempDir dir;
    const Result r =
        test::run_pelomar("--data " + data_.path().string() + " --stop-after 150", dir,
                          "cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("recorded in " + (dir.path() / "pelomar.mp4").string()), std::string::npos)
        << r.err;
    EXPECT_EQ(probe(dir.path() / "pelomar.mp4", "v", "width,height,nb_read_packets"),
              "1600\n1200\n151");
    // SDL's dummy driver shows nothing either.
    test::TempDir other;
    const Result dummy = test::run_pelomar(
        "--data " + data_.path().string() + " --stop-after 5 -q", other,
        "cd '" + other.path().string() + "' && env DISPLAY=:0 SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(dummy.status, 0) << dummy.err;
    EXPECT_EQ(dummy.err, "");
    EXPECT_EQ(probe(other.path() / "pelomar.mp4", "v", "nb_read_packets"), "6");
}

// The recording made for want of a display never replaces a file: it takes the first free
// name and says which. A --video file given is replaced, as asked.
TEST_F(Recording, NoDisplayRecordingTakesTheFirstFreeName) {
    struct Case {
        std::vector<std::string> files;  // there before the run
        const char* folder;              // a folder and a link to nowhere take names too
        const char* link;
        const char* chosen;
        const char* says;
    };
    const Case cases[] = {
        {{"pelomar.mp4"}, nullptr, nullptr, "pelomar-2.mp4", " (pelomar.mp4 is taken)"},
        // The first free name, not one after the highest.
        {{"pelomar.mp4", "pelomar-3.mp4"},
         nullptr,
         nullptr,
         "pelomar-2.mp4",
         " (pelomar.mp4 is taken)"},
        {{},
         "pelomar.mp4",
         "pelomar-2.mp4",
         "pelomar-3.mp4",
         " (pelomar.mp4 to pelomar-2.mp4 are taken)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        test::TempDir dir;
        for (const std::string& name : c.files) {
            std::ofstream(dir.path() / name) << "earlier";
        }
        if (c.folder != nullptr) {
            std::filesystem::create_directory(dir.path() / c.folder);
            std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / c.link);
        }
        const Result r = test::run_pelomar(
            "--data " + data_.path().string() + " --stop-after 5", dir,
            "cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string chosen = (dir.path() / c.chosen).string();
        EXPECT_NE(r.err.find("recording the demo to " + chosen + " instead" + c.says + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("recorded in " + chosen), std::string::npos) << r.err;
        EXPECT_EQ(probe(chosen, "v", "nb_read_packets"), "6");
        for (const std::string& name : c.files) {
            EXPECT_EQ(test::slurp(dir.path() / name), "earlier") << name;
        }
        if (c.folder != nullptr) {
            EXPECT_TRUE(std::filesystem::is_directory(dir.path() / c.folder));
            EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / c.link));
        }
    }
    // Named on the command line, the file is replaced.
    test::TempDir dir;
    std::ofstream(dir.path() / "pelomar.mp4") << "earlier";
    const Result r = test::run_pelomar(
        "--data " + data_.path().string() + " --stop-after 5 --video pelomar.mp4", dir,
        "cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probe(dir.path() / "pelomar.mp4", "v", "nb_read_packets"), "6");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pelomar-2.mp4"));
}

}  // namespace
}  // namespace pelomar
