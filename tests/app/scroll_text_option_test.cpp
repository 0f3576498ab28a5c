// --scroll-text: scene 2 scrolls the given text in place of the stored one.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "scroller/scroll_text.h"
#include "tests/app/run_program.h"

namespace pelomar {
namespace {

// Scene 2 on the built content, some 400 frames after its start: the band shows the text's
// first hundred characters.
std::string scene2_frame(const test::TempDir& dir, const std::string& extra) {
    const std::filesystem::path shot = dir.path() / "shot.png";
    std::filesystem::remove(shot);
    const test::Result r = test::run_pelomar(
        "--headless --data " + std::string(PELOMAR_DATA_DIR) +
            " --keys \"1 esc@300\" --stop-after 800 --screenshot 800:" + shot.string() + extra,
        dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return test::slurp(shot);
}

TEST(ScrollTextOption, ReplacesTheStoredTextForTheRun) {
    test::TempDir dir;
    // The stored text in lower case, without its blanks and broken into lines, becomes the
    // stored text again.
    std::string own(scroller::scroll_text);
    own = own.substr(7, own.size() - 7 - 39);
    for (char& c : own) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    own.replace(own.find(' ', 20), 1, "\n");
    const std::filesystem::path same = dir.path() / "same.txt";
    std::ofstream(same) << own << '\n';
    const std::filesystem::path other = dir.path() / "other.txt";
    std::ofstream(other) << "Our own words, 2 lines\nof them.";

    const std::string stored = scene2_frame(dir, "");
    ASSERT_GT(stored.size(), 1'000u);
    EXPECT_TRUE(scene2_frame(dir, " --scroll-text " + same.string()) == stored)
        << "the same text, prepared, shows the same frame";
    const std::string replaced = scene2_frame(dir, " --scroll-text " + other.string());
    ASSERT_GT(replaced.size(), 1'000u);
    EXPECT_TRUE(replaced != stored) << "another text shows other glyphs";
}

}  // namespace
}  // namespace pelomar
