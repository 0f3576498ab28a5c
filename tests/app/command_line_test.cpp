// The command line: what it accepts, and the one-line errors with status 2 for what it does
// not.

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace pelomar {
namespace {

app::ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "pelomar");
    return app::parse_command_line(static_cast<int>(args.size()), args.data(), "/default/data");
}

TEST(CommandLine, ValidOptions) {
    const app::ParseResult r = parse({"--headless",
                                      "--keys",
                                      "1 esc@300 esc@700+5",
                                      "--stop-after",
                                      "3000",
                                      "--screenshot",
                                      "626:a.png",
                                      "--screenshot",
                                      "626:b.png",
                                      "--screenshot",
                                      "0:c.png",
                                      "--wav",
                                      "out.wav",
                                      "--trace-io",
                                      "t.txt",
                                      "--trace-ports",
                                      "3d4,3D5,0x40",
                                      "--lpt1",
                                      "0",
                                      "--lpt2",
                                      "3bc",
                                      "--load-segment",
                                      "0x3800",
                                      "--scale",
                                      "nearest",
                                      "--window",
                                      "1280x960",
                                      "--fullscreen",
                                      "--scroll-text",
                                      "words.txt"});
    ASSERT_TRUE(r.options) << r.error;
    const app::Options& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.data_dir, "/default/data");
    ASSERT_EQ(o.keys.size(), 3u);
    EXPECT_EQ(o.keys[0].frame, 0u);
    EXPECT_EQ(o.keys[0].ascii, '1');
    EXPECT_EQ(o.keys[2].scan_code, 1);
    EXPECT_EQ(o.keys[2].frame, 700u);
    EXPECT_EQ(o.keys[2].hold, 5u);
    EXPECT_EQ(o.stop_after, 3000u);
    EXPECT_EQ(o.screenshots.at(626).size(), 2u);
    EXPECT_EQ(o.screenshots.at(0).front(), "c.png");
    EXPECT_EQ(o.trace_ports, (std::set<std::uint16_t>{0x3D4, 0x3D5, 0x40}));
    EXPECT_EQ(o.lpt1, 0);
    EXPECT_EQ(o.lpt2, 0x3BC);
    EXPECT_EQ(o.load_segment, 0x3800);
    EXPECT_EQ(o.scale, host::Scale::nearest);
    EXPECT_EQ(o.window_width, 1280);
    EXPECT_EQ(o.window_height, 960);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.scroll_text, "words.txt");
}

TEST(CommandLine, WrongInputGivesOneLineAndStatusTwo) {
    struct Case {
        std::vector<const char*> args;
        const char* said = "";  // part of the message, where it matters
    };
    const Case cases[] = {
        {{"--frobnicate"}},
        {{"--keys", "1 scape@3"}},
        {{"--keys", "esc@0"}},
        {{"--keys", "esc@5+"}},
        {{"--keys", "esc@x"}},
        {{"--screenshot", "12"}},
        {{"--screenshot", "x:a.png"}},
        {{"--screenshot", "12:"}},
        {{"--stop-after", "-4"}},
        {{"--stop-after", "99999999999"}},
        {{"--lpt1", "12345"}},
        {{"--load-segment", "zz"}},
        {{"--trace-ports", "3d4,,40"}},
        {{"--scale", "crisp"}},
        {{"--window", "800"}},
        {{"--window", "100x100"}},
        {{"--window", "800x600x2"}},
        {{"--stop-after"}},
        {{"--headless"}},
        // an empty value names nothing: refused, not taken as absent
        {{"--stop-after", ""}},
        {{"--data", ""}},
        {{"--wav", ""}},
        {{"--video", ""}},
        {{"--keys", ""}},
        {{"--screenshot", ""}},
        {{"--trace-io", ""}},
        {{"--lpt1", ""}},
        {{"--data=", "--headless", "--keys", "1"}},
        {{"check", ""}},
        // the video's size: WxH, even (4:2:0 colour), at least one text screen
        {{"--video-size", "1600"}},
        {{"--video-size", "639x400"}},
        {{"--video-size", "1601x1200"}},
        {{"--video-size", "1600x1200x3"}},
        {{"--video-size", "99999x1200"}},
        {{"--video-codec", "ffv1"}},
        {{"--video-chroma", "422"}},
        {{"--video-chroma", ""}},
        {{"--headless", "--keys", "1", "--", "extra"}, "unexpected argument 'extra';"},
        // what was not expected, in the order given; the "--" is no argument
        {{"--", "--headless"}, "unexpected argument '--headless';"},
        {{"a", "b"}, "unexpected arguments 'a' 'b';"},
        {{"check", "a", "b"}, "unexpected argument 'b';"},
        {{"--stop-after", "3", "--stop-after", "4"}, ": --stop-after given twice;"},
        {{"--wav", "a", "--wav", "b", "--wav", "c"}, ": --wav given 3 times;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const app::ParseResult r = parse(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.error.rfind("pelomar: ", 0), 0u) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        EXPECT_TRUE(r.error.ends_with("; try 'pelomar --help'")) << r.error;
        EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
    }
}

// Choice values are taken in any case, as key names are; an unknown option or subcommand is
// named with the known one that it resembles, when one is near enough to have been meant.
TEST(CommandLine, ChoicesInAnyCaseAndNearestKnownWord) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // part of the error line; nullptr where the line is accepted
        host::Scale scale = host::Scale::sharp;
        bool lossless = false;
    };
    const Case cases[] = {
        {{"--video-codec", "H264"}, nullptr},
        {{"--video-codec", "LossLess"}, nullptr, host::Scale::sharp, true},
        {{"--video-codec=LOSSLESS"}, nullptr, host::Scale::sharp, true},
        {{"--scale", "Nearest"}, nullptr, host::Scale::nearest},
        {{"--scale", "SMOOTH", "--video-codec", "lossless"}, nullptr, host::Scale::smooth, true},
        {{"--scale", "sharpest"}, ": --scale: sharpest not in {sharp,nearest,smooth};"},
        {{"--video-codec", "H265"}, ": --video-codec: H265 not in {h264,lossless};"},
        {{"--hedless"}, "unexpected argument '--hedless' (did you mean --headless?);"},
        // two letters swapped are one step; the value after the option stays as given
        {{"--vidoe", "a.mp4"}, "arguments '--vidoe' (did you mean --video?) 'a.mp4';"},
        {{"--stop-afetr=300"}, "'--stop-afetr=300' (did you mean --stop-after?);"},
        // two names equally near: the first in --help
        {{"--lpt=378"}, "'--lpt=378' (did you mean --lpt1?);"},
        {{"check", "--quite"}, "'--quite' (did you mean --quiet?);"},
        {{"chek"}, "unexpected argument 'chek' (did you mean check?);"},
        // nothing near enough, and after "--" no word is an option
        {{"--frobnicate"}, "unexpected argument '--frobnicate';"},
        {{"--wv", "--x", "x.wav"}, "'--wv' (did you mean --wav?) '--x' 'x.wav';"},
        {{"--", "--hedless"}, "unexpected argument '--hedless';"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const app::ParseResult r = parse(c.args);
        if (c.error == nullptr) {
            ASSERT_TRUE(r.options) << r.error;
            EXPECT_EQ(r.options->scale, c.scale);
            EXPECT_EQ(r.options->video_lossless, c.lossless);
            continue;
        }
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(r.error.ends_with("; try 'pelomar --help'")) << r.error;
    }
}

// The video's and the window's sizes: either letter between the numbers, the bounds taken,
// a missing number or a sign refused.
TEST(CommandLine, SizesAtTheirBounds) {
    struct Case {
        const char* option;
        const char* size;
        int width;  // 0: refused
        int height;
    };
    const Case cases[] = {
        {"--video-size", "7680X4320", 7680, 4320},
        {"--video-size", "640x400", 640, 400},
        {"--video-size", "x400", 0, 0},
        {"--video-size", "640x", 0, 0},
        {"--video-size", "+640x400", 0, 0},
        {"--window", "320x240", 320, 240},
        {"--window", "16384X16384", 16384, 16384},
        {"--window", "16385x240", 0, 0},
        {"--window", "x240", 0, 0},
        {"--window", "320x-240", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.size);
        const app::ParseResult r = parse({"--headless", "--keys", "1", c.option, c.size});
        if (c.width == 0) {
            EXPECT_FALSE(r.options);
            EXPECT_NE(r.error.find(std::string(c.option) + " wants WIDTHxHEIGHT"),
                      std::string::npos)
                << r.error;
            continue;
        }
        ASSERT_TRUE(r.options) << r.error;
        const bool video = std::string_view(c.option) == "--video-size";
        EXPECT_EQ(video ? r.options->video_width : r.options->window_width, c.width);
        EXPECT_EQ(video ? r.options->video_height : r.options->window_height, c.height);
    }
}

TEST(CommandLine, UnknownKeyIsNamed) {
    const app::ParseResult r = parse({"--keys", "1 scape@3"});
    EXPECT_NE(r.error.find("'scape'"), std::string::npos) << r.error;
}

TEST(CommandLine, RecordingOptionsAndConventions) {
    const app::ParseResult r =
        parse({"--headless", "--keys", "1", "--video", "a.mkv", "--video-size", "640x400",
               "--video-codec", "lossless", "--video-chroma", "420", "-q", "--"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->video, "a.mkv");
    EXPECT_EQ(r.options->video_width, 640);
    EXPECT_EQ(r.options->video_height, 400);
    EXPECT_TRUE(r.options->video_lossless);
    EXPECT_TRUE(r.options->video_chroma_420);
    EXPECT_TRUE(r.options->quiet);
    const app::ParseResult defaults = parse({"--headless", "--keys", "1"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->video_width, 1600);
    EXPECT_EQ(defaults.options->video_height, 1200);
    EXPECT_FALSE(defaults.options->video_lossless);
    EXPECT_FALSE(defaults.options->video_chroma_420);
    EXPECT_FALSE(defaults.options->quiet);
    // After "--" a directory may start with a dash.
    const app::ParseResult odd = parse({"check", "--quiet", "--", "-odd-dir"});
    ASSERT_TRUE(odd.options) << odd.error;
    EXPECT_EQ(odd.options->check_dir, "-odd-dir");
    EXPECT_TRUE(odd.options->quiet);
}

TEST(CommandLine, HelpVersionAndCheck) {
    const app::ParseResult help = parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exit_status, 0);
    for (const char* part :
         {"--stop-after", "--video-size", "Window keys:", "F11", "Key names for --keys",
          "Alt+Pause", "Ctrl+P", "Ctrl+F5", "Exit status:", "130"}) {
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
    for (const char* flag : {"--version", "-V"}) {
        const app::ParseResult version = parse({flag});
        EXPECT_EQ(version.exit_status, 0);
        EXPECT_EQ(version.output.rfind("pelomar ", 0), 0u);
    }
    // The check subcommand's help has its own statuses, not the demo's keys.
    const app::ParseResult check_help = parse({"check", "--help"});
    EXPECT_EQ(check_help.exit_status, 0);
    EXPECT_NE(check_help.output.find("a DIR that does not exist"), std::string::npos)
        << check_help.output;
    for (const char* part : {"Window keys:", "Key names", "--stop-after", "130"}) {
        EXPECT_EQ(check_help.output.find(part), std::string::npos) << part;
    }
    const app::ParseResult check = parse({"check", "/some/dir"});
    ASSERT_TRUE(check.options);
    EXPECT_TRUE(check.options->check);
    EXPECT_EQ(check.options->check_dir, "/some/dir");
    EXPECT_EQ(parse({"check"}).options->check_dir, "") << "the current one, not the built data";
}

}  // namespace
}  // namespace pelomar
