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
                                      "0x3800"});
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
}

TEST(CommandLine, WrongInputGivesOneLineAndStatusTwo) {
    const std::vector<std::vector<const char*>> cases = {
        {"--frobnicate"},
        {"--keys", "1 escape@3"},
        {"--keys", "esc@0"},
        {"--keys", "esc@5+"},
        {"--keys", "esc@x"},
        {"--screenshot", "12"},
        {"--screenshot", "x:a.png"},
        {"--screenshot", "12:"},
        {"--stop-after", "-4"},
        {"--stop-after", "99999999999"},
        {"--lpt1", "12345"},
        {"--load-segment", "zz"},
        {"--trace-ports", "3d4,,40"},
        {"--stop-after"},
        {"--headless"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const app::ParseResult r = parse(args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.error.rfind("pelomar: ", 0), 0u) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST(CommandLine, UnknownKeyIsNamed) {
    const app::ParseResult r = parse({"--keys", "1 escape@3"});
    EXPECT_NE(r.error.find("'escape'"), std::string::npos) << r.error;
}

TEST(CommandLine, HelpVersionAndCheck) {
    const app::ParseResult help = parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("--stop-after"), std::string::npos);
    const app::ParseResult version = parse({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output.rfind("pelomar ", 0), 0u);
    const app::ParseResult check = parse({"check", "/some/dir"});
    ASSERT_TRUE(check.options);
    EXPECT_TRUE(check.options->check);
    EXPECT_EQ(check.options->check_dir, "/some/dir");
    EXPECT_EQ(parse({"check"}).options->check_dir, "/default/data");
}

}  // namespace
}  // namespace pelomar
