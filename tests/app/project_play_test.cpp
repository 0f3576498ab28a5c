// A project made with `pelomar-content new`, its scroll text changed, built and played: all
// three scenes, with the project's own text in the second.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/run_program.h"

namespace pelomar {
namespace {

TEST(ProjectPlay, NewProjectBuildsAndPlaysThroughAllThreeScenes) {
    test::TempDir dir;
    const std::filesystem::path project = dir.path() / "mydemo";
    const std::string tool = std::string(PELOMAR_CONTENT_TOOL) + " ";
    ASSERT_EQ(std::system((tool + "new " + project.string() + " >/dev/null").c_str()), 0);
    std::ofstream(project / "scroll.txt") << "Our very own demo.\nWith two lines!\n";
    ASSERT_EQ(std::system((tool + "build " + project.string() + " >/dev/null").c_str()), 0);

    // Scene 1, scene 2 and scene 3; the demo ends by itself at the third Escape.
    const int frames[] = {250, 650, 1050};
    std::string shots[2][3];
    for (int own = 0; own < 2; ++own) {
        std::string args = "--headless --keys \"1 esc@300 esc@700 esc@1100\" --stop-after 5000";
        args += own == 1 ? " --data " + (project / "data").string() + " --scroll-text " +
                               (project / "scroll.txt").string()
                         : " --data " + std::string(PELOMAR_DATA_DIR);
        for (int i = 0; i < 3; ++i) {
            args +=
                " --screenshot " + std::to_string(frames[i]) + ":" +
                (dir.path() / (std::to_string(own) + "-" + std::to_string(i) + ".png")).string();
        }
        const test::Result r = test::run_pelomar(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < 3; ++i) {
            shots[own][i] =
                test::slurp(dir.path() / (std::to_string(own) + "-" + std::to_string(i) + ".png"));
            ASSERT_GT(shots[own][i].size(), 1'000u) << frames[i];
        }
    }
    // The starter's pictures and music are the demo's own; the text is the project's.
    EXPECT_TRUE(shots[1][0] == shots[0][0]) << "scene 1 as the demo's";
    EXPECT_TRUE(shots[1][1] != shots[0][1]) << "scene 2 scrolls the project's text";
    // The third Escape, seen in scene 3, ends the demo: a later frame is never reached.
    const test::Result ended = test::run_pelomar(
        "--headless --keys \"1 esc@300 esc@700 esc@1100\" --data " + (project / "data").string() +
            " --screenshot 1500:" + (dir.path() / "late.png").string(),
        dir);
    EXPECT_EQ(ended.status, 3);
    EXPECT_NE(ended.err.find("frame 1500 was not reached"), std::string::npos) << ended.err;
}

}  // namespace
}  // namespace pelomar
