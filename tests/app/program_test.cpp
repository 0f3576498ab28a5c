// The program as users run it: exit statuses, the files it writes and the same output from
// the same input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run_program.h"
#include "tests/support/minimal_data.h"

namespace pelomar {
namespace {

using test::Result;
using test::slurp;

Result run(const std::string& args, const test::TempDir& dir, const std::string& env = "") {
    return test::run_pelomar(args, dir, env.empty() ? "" : "env " + env);
}

TEST(Program, ExitStatuses) {
    test::TempDir dir;
    test::write_minimal_data_files(dir);
    const std::string data = "--headless --data " + dir.path().string();
    const std::filesystem::path bad_text = dir.path() / "bad.txt";
    std::ofstream(bad_text) << "Hello\nWorld_wide\n";
    struct Case {
        std::string args;
        int status;
        const char* says;  // part of the line on standard error
    };
    const Case cases[] = {
        {data + " --keys \"1 esc@50 esc@100 esc@150\"", 0, ""},
        {data + " --keys 1 --stop-after 20", 0, ""},
        {data + " --nonsense", 2, "--nonsense"},
        {"--headless --keys 1 --data " + (dir.path() / "nowhere").string(), 2, "does not exist"},
        {"check " + (dir.path() / "nowhere").string(), 2, "does not exist"},
        {data + " --keys 1 --stop-after 5 --scroll-text " + bad_text.string(), 2,
         "bad.txt, line 2, column 6: '_' has no glyph in the font"},
        {data + " --keys 1 --stop-after 5 --scroll-text " + (dir.path() / "none.txt").string(), 2,
         "cannot open scroll text"},
        {data + " --keys 1 --stop-after 5 --wav " + (dir.path() / "no/such/dir.wav").string(), 3,
         "cannot write"},
        {data + " --keys 1 --stop-after 5 --screenshot 2:" + dir.path().string(), 3,
         "cannot write"},
        {data + " --keys 1 --stop-after 5 --screenshot 9:" + (dir.path() / "late.png").string(), 3,
         "frame 9 was not reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("; try 'pelomar --help'"), std::string::npos) << r.err;
        }
    }
    // The checker finds nothing playable in a directory without the data files.
    test::TempDir empty;
    const Result checked = run("check " + empty.path().string(), dir);
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("error: "), std::string::npos);  // the report: standard output
    EXPECT_EQ(checked.err, "");
    const Result quiet = run("check --quiet " + empty.path().string(), dir);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out + quiet.err, "");
    const Result too_high = run(data + " --load-segment 3801 --keys 1", dir);
    EXPECT_EQ(too_high.status, 1);
    EXPECT_EQ(too_high.out, "Not enough memory.");
    EXPECT_EQ(too_high.err,
              "pelomar: not enough memory: the program was loaded above segment 3800\n");
}

TEST(Program, SameInputGivesTheSameTraceScreenshotsAndSound) {
    test::TempDir dir;
    test::write_minimal_data_files(dir);
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path base = dir.path() / ("run" + std::to_string(i));
        const std::string args = "--headless --data " + dir.path().string() +
                                 " --keys \"3 esc@40 esc@80\" --stop-after 120 --trace-io " +
                                 base.string() + ".trace --wav " + base.string() +
                                 ".wav --screenshot 30:" + base.string() + "-30.png" +
                                 " --screenshot 100:" + base.string() + "-100.png";
        const Result r = run(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* suffix : {".trace", ".wav", "-30.png", "-100.png"}) {
            const std::string bytes = slurp(base.string() + suffix);
            EXPECT_FALSE(bytes.empty()) << suffix;
            outputs[i] += bytes;
        }
    }
    EXPECT_TRUE(outputs[0] == outputs[1]);
}

// On a terminal a headless run shows its progress whatever it writes: the line follows every
// frame, also the frames that no output takes and that are therefore never drawn. It is
// drawn from the first frame on and taken off the terminal at the end.
TEST(Program, ShowsItsProgressOnATerminal) {
    test::TempDir dir;
    test::write_minimal_data_files(dir);
    const std::vector<std::string> outputs[] = {
        {},
        {"--wav", "/dev/null"},
        {"--screenshot", "5:" + (dir.path() / "shot.png").string()},  // frame 5 alone drawn
    };
    for (const std::vector<std::string>& output : outputs) {
        std::vector<std::string> args = {
            "--headless", "--data", dir.path().string(), "--keys", "1", "--stop-after", "100000"};
        args.insert(args.end(), output.begin(), output.end());
        SCOPED_TRACE(output.empty() ? "no outputs" : output[0]);
        const Result r = test::run_pelomar_on_terminal(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind("\rframe 0/100000  0:00  ", 0), 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with("\r\033[K")) << r.err;
    }
}

// The window front end runs the very same machine: in a window under a virtual X server,
// with SDL's dummy audio driver, it shows the frames that a headless run saves, paced to real
// time.
TEST(Program, LiveFrontEndShowsTheSameFrames) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    test::TempDir dir;
    test::write_minimal_data_files(dir);
    const std::string common =
        "--data " + dir.path().string() +
        " --keys \"1 esc@20 esc@40 esc@60\" --stop-after 80 --screenshot 30:";
    const Result live = test::run_pelomar(
        common + (dir.path() / "live.png").string(), dir,
        "xvfb-run -a env SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" + dir.path().string());
    ASSERT_EQ(live.status, 0) << live.err;
    const Result headless =
        run("--headless " + common + (dir.path() / "headless.png").string(), dir);
    ASSERT_EQ(headless.status, 0) << headless.err;
    const std::string shown = slurp(dir.path() / "live.png");
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(shown == slurp(dir.path() / "headless.png"));
    // Shown in the window, not recorded for want of a display.
    EXPECT_EQ(live.err.find("no display"), std::string::npos) << live.err;

    // A sound device that does not open: one line of ours, none of the sound library's, and
    // the run goes on silently.
    const Result silent = test::run_pelomar(
        common + (dir.path() / "silent.png").string(), dir,
        "xvfb-run -a env SDL_AUDIODRIVER=alsa AUDIODEV=no-such-device XDG_RUNTIME_DIR=" +
            dir.path().string());
    EXPECT_EQ(silent.status, 0) << silent.err;
    EXPECT_EQ(silent.err.rfind("pelomar: no sound device", 0), 0u) << silent.err;
    EXPECT_EQ(std::count(silent.err.begin(), silent.err.end(), '\n'), 1) << silent.err;
    EXPECT_TRUE(slurp(dir.path() / "silent.png") == shown);
}

}  // namespace
}  // namespace pelomar
