// The command-line tool: its exit status for wrong command lines (2), bad input files (1) and
// work done (0).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "content_fixtures.h"

namespace pelomar::content {
namespace {

int run(const std::string& arguments) {
    const std::string command =
        std::string(PELOMAR_CONTENT_TOOL) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ToolRun {
    int status;
    std::string err;
};

ToolRun run(const std::string& arguments, const std::filesystem::path& err_file) {
    const std::string command = std::string(PELOMAR_CONTENT_TOOL) + " " + arguments +
                                " >/dev/null 2>'" + err_file.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(err_file);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// A wrong command line (2) is one line that names what is wrong and ends with where to look.
TEST(Tool, ExitStatusTellsWrongCommandLinesFromBadInput) {
    const testing::TempDir dir;
    const std::string d = dir.path().string();
    dir.write("text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    dir.write("bad.score", {'t', 'e', 'm', 'p', 'o', '\n'});
    dir.write("font.ttf", {0, 1, 0, 0, 0, 0});
    dir.write("text.mod", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd'});
    const struct {
        std::string arguments;
        int status;
        std::string said;  // part of what is said on standard error
    } cases[] = {
        {"", 2, "say what to do: one of new, build, picture"},
        {"--help", 0, ""},
        {"dance", 2, "unknown command 'dance'"},
        {"--dance", 2, "unknown option '--dance'"},
        {"picture " + d + "/text.png " + d + "/out", 2, ""},            // no --scene
        {"picture --scene 4 " + d + "/text.png " + d + "/out", 2, ""},  // no such scene
        {"picture --scene dusk " + d + "/text.png " + d + "/out", 2,
         "the scene is 1, 2, 3, glide, marquee or finale, not 'dusk'"},
        {"picture --scene Glide " + d + "/text.png " + d + "/out", 1, "not a PNG"},
        {"build " + d, 1, "has no project.toml; 'pelomar-content new DIR' makes"},
        {"new " + d, 1, "exists and is not empty"},
        {"picture --scene 1 " + d + "/missing.png " + d + "/out", 2, ""},  // no such file
        {"font --fill 3,16 " + d + "/font.ttf " + d + "/out", 2, ""},      // no such colour
        {"render --channels 5 " + d + "/text.mod " + d + "/out.wav", 2, "--channels"},
        {"picture --scene 1 " + d + "/text.png " + d + "/out", 1, ""},
        {"module " + d + "/bad.score " + d + "/out", 1, ""},
        {"font " + d + "/font.ttf " + d + "/out", 1, ""},
        {"check " + d, 1, ""},  // none of the seven files
        {"render " + d + "/text.mod " + d + "/out.wav", 1, d + "/text.mod: not a module"},
        {"module " + std::string(PELOMAR_SCORES_DIR) + "/finale.score " + d + "/finale.mod", 0, ""},
        {"render --seconds 1 " + d + "/finale.mod " + d + "/finale.wav", 0, ""},
    };
    const std::filesystem::path err_file = dir.path() / "err.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE("pelomar-content " + c.arguments);
        const ToolRun r = run(c.arguments, err_file);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.err.rfind("pelomar-content: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_TRUE(r.err.ends_with("; try 'pelomar-content --help'\n")) << r.err;
        }
    }
    EXPECT_GT(std::filesystem::file_size(dir.path() / "finale.wav"), 10'000u);
    for (const char* flag : {"-V", "--version"}) {
        const std::string version = (dir.path() / "version.txt").string();
        ASSERT_EQ(
            std::system((std::string(PELOMAR_CONTENT_TOOL) + " " + flag + " >" + version).c_str()),
            0);
        std::ifstream in(version);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text.rfind("pelomar-content ", 0), 0u) << flag << ": " << text;
    }
}

TEST(Tool, BytesOfABadScoreAreShownEscaped) {
    const testing::TempDir dir;
    // An unknown keyword that would clear the screen, ring the bell and hold a stray byte.
    dir.write("bad.score", {'t', 0x1B, '[', '2', 'J', 0x07, 0xFF, '\\', '\n'});
    const std::string command = std::string(PELOMAR_CONTENT_TOOL) + " module " +
                                dir.path().string() + "/bad.score " + dir.path().string() +
                                "/out 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, n);
    }
    EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 1);
    EXPECT_NE(text.find(R"(bad.score:1: unknown keyword "t\x1b[2J\x07\xff\\")"), std::string::npos)
        << text;
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c);
    }
}

TEST(Tool, BuildWritesTheSevenFiles) {
    const testing::TempDir dir;
    ASSERT_EQ(run("build --scores " + std::string(PELOMAR_SCORES_DIR) + " --fonts " +
                  PELOMAR_FONT_DIR + " " + dir.path().string() + "/data"),
              0);
    EXPECT_EQ(run("check " + dir.path().string() + "/data"), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "data" / "Pelomar.003"), 30'080u);
}

}  // namespace
}  // namespace pelomar::content
