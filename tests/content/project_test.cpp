// Project folders: the starter that `new` writes, its project.toml as `build` reads it, and
// scene names.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "content/formats/content_error.h"
#include "content/formats/data_set.h"
#include "content/tool/builder.h"
#include "content/tool/project.h"
#include "tests/support/temp_dir.h"

namespace pelomar::content {
namespace {

TEST(Project, SceneNamesAndNumbers) {
    const std::pair<const char*, int> cases[] = {
        {"glide", 1}, {"MARQUEE", 2}, {"Finale", 3}, {"1", 1}, {"3", 3},
        {"0", 0},     {"4", 0},       {"glid", 0},   {"", 0},  {"glides", 0},
    };
    for (const auto& [text, scene] : cases) {
        EXPECT_EQ(scene_by_name(text), scene) << text;
    }
}

// The starter project is the demo's own content: built, it gives the demo's seven files byte
// for byte, so a newcomer starts from something that plays as the demo does.
TEST(Project, StarterBuildsTheDemosOwnFiles) {
    const test::TempDir dir;
    std::ostringstream said;
    write_starter_project(dir.path() / "mine", PELOMAR_FONT_DIR, said);
    const Project project = read_project(dir.path() / "mine");
    EXPECT_EQ(project.scenes[1].picture, "marquee.png");
    EXPECT_EQ(project.scroll_text, "scroll.txt");
    std::ostringstream report;
    EXPECT_EQ(build_project(project, report), 0) << report.str();
    for (const char* step :
         {"glide.png -> data/Pelomar.004 (scene 1, glide)",
          "finale.score -> data/PeLomar.007 (scene 3, finale)", "scroll.txt: 3699 characters",
          "0 errors, 0 warnings", "Play it: pelomar --data "}) {
        EXPECT_NE(report.str().find(step), std::string::npos) << step << "\n" << report.str();
    }
    std::vector<std::string> warnings;
    const std::vector<BuiltFile> own =
        build_data_set({PELOMAR_SCORES_DIR, PELOMAR_FONT_DIR}, warnings);
    for (const BuiltFile& f : own) {
        EXPECT_TRUE(read_file(dir.path() / "mine" / "data" / f.name) == f.bytes) << f.name;
    }
    EXPECT_THROW(write_starter_project(dir.path() / "mine", PELOMAR_FONT_DIR, said), ContentError)
        << "a folder that is not empty is left alone";
}

TEST(Project, ProjectFileErrorsNameTheLine) {
    const std::string good =
        "[glide]\npicture = \"a.png\"\nmusic = \"a.score\"\n[marquee]\npicture = \"b.png\"\n"
        "music = \"b.mod\"\n[finale]\npicture = \"c.png\"\nmusic = \"c.score\"\n[font]\n"
        "source = \"f.ttf\"\n";
    struct Case {
        std::string text;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {good, ""},
        {"# a comment\nscroll_text = \"s.txt\"  # and another\n" + good, ""},
        {"[scene1]\n" + good, "project.toml:1: unknown section [scene1]"},
        {"[2]\n" + good, "project.toml:1: name the scene"},
        {good + "[glide]\ncolour = \"x\"\n", "project.toml:13: unknown key 'colour' in [glide]"},
        {good + "[glide]\nkeep_indices = maybe\n", "project.toml:13: the value is"},
        {good + "[glide]\npicture = \"a.png\n", "project.toml:13: the string has no closing"},
        {good + "[glide]\npicture = true\n", "project.toml:13: the value is a \"quoted\" file"},
        {good + "[glide]\npicture\n", "project.toml:13: expected key = value"},
        {good.substr(0, good.find("[font]")), "[font] needs a source"},
        {good.substr(good.find("[marquee]")), "[glide] needs a picture and a music"},
    };
    for (const Case& c : cases) {
        const test::TempDir dir;
        std::ofstream(dir.path() / "project.toml") << c.text;
        std::string error;
        try {
            read_project(dir.path());
        } catch (const ContentError& e) {
            error = e.what();
        }
        if (std::string(c.says).empty()) {
            EXPECT_EQ(error, "") << c.text;
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error << "\n" << c.text;
        }
    }
    const test::TempDir empty;
    EXPECT_THROW(read_project(empty.path()), ContentError) << "no project.toml";
}

}  // namespace
}  // namespace pelomar::content
