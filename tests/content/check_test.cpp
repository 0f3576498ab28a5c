#include "content/check/check.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "content/formats/data_set.h"
#include "content/formats/font_format.h"
#include "content/formats/module_format.h"
#include "content/formats/palette.h"
#include "content/formats/pcx_file.h"
#include "content_fixtures.h"

namespace pelomar::content {
namespace {

using testing::small_module;
using testing::TempDir;

std::vector<std::uint8_t> flat_picture(int scene) {
    const ScenePicture& g = scene_picture(scene);
    IndexedImage image(g.width, g.height, 1);
    for (int x = 0; x < g.width; ++x) {
        image.at(x, 0) = 15;
    }
    return encode_pcx(image, scene_palette(scene).colours);
}

std::vector<std::uint8_t> fine_module() {
    return write_module(small_module(ModuleLayout::mk, 2, {1000, 200}));
}

std::vector<std::uint8_t> fine_font() {
    std::vector<std::uint8_t> font(font_file_bytes, 0);
    for (int g = 1; g < glyph_count; ++g) {
        font[static_cast<std::size_t>(g) * glyph_bytes + 50] = 0x18;  // a little ink in plane 1
    }
    return font;
}

// A directory with the seven files, each fine unless the test replaces it.
struct DataDir {
    TempDir dir;
    DataDir() {
        for (const DataFile& f : data_files) {
            switch (f.kind) {
                case FileKind::module:
                    dir.write(std::string(f.name), fine_module());
                    break;
                case FileKind::picture:
                    dir.write(std::string(f.name), flat_picture(f.scene));
                    break;
                case FileKind::font:
                    dir.write(std::string(f.name), fine_font());
                    break;
            }
        }
    }
    std::pair<int, std::string> check() const {
        std::ostringstream out;
        const int status = check_directory(dir.path(), out);
        return {status, out.str()};
    }
};

TEST(Check, AFineDirectoryPasses) {
    const DataDir d;
    const auto [status, text] = d.check();
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("0 errors, 0 warnings"), std::string::npos) << text;
    EXPECT_NE(text.find("Pelomar.004: scene 1, picture"), std::string::npos);
    EXPECT_NE(text.find("one pass of the song: 128 rows"), std::string::npos) << text;
}

TEST(Check, NamesAreMatchedWithoutRegardToCase) {
    const DataDir d;
    std::filesystem::rename(d.dir.path() / "Pelomar.004", d.dir.path() / "PELOMAR.004");
    std::filesystem::rename(d.dir.path() / "PeLomar.007", d.dir.path() / "pelomar.007");
    const auto [status, text] = d.check();
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("found as PELOMAR.004"), std::string::npos) << text;
}

// The band of colour 0 under scene 1's picture at the glide's lowest point: an edge under a
// last row in other colours, a continuation of one in colour 0.
TEST(Check, TheBandUnderTheGlideIsAnEdgeUnlessTheLastRowIsColourZero) {
    const DataDir d;
    EXPECT_NE(d.check().second.find("an edge under its last row"), std::string::npos);
    const ScenePicture& g = scene_picture(1);
    IndexedImage image(g.width, g.height, 1);
    for (int x = 0; x < g.width; ++x) {
        image.at(x, g.height - 1) = 0;
    }
    d.dir.write("Pelomar.004", encode_pcx(image, scene_palette(1).colours));
    const auto [status, text] = d.check();
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("show colour 0, which continues its last row"), std::string::npos) << text;
}

// A broken file, what the checker must say about it, and whether the demo would still play
// the set as intended.
struct Broken {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    const char* message;
    int status;
};

void PrintTo(const Broken& c, std::ostream* os) {
    *os << c.name << ": " << c.message;
}

class CheckBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(CheckBroken, IsReported) {
    const Broken& b = GetParam();
    const DataDir d;
    std::filesystem::remove(d.dir.path() / b.name);
    if (b.make != nullptr) {
        d.dir.write(b.name, b.make());
    }
    const auto [status, text] = d.check();
    EXPECT_EQ(status, b.status) << text;
    EXPECT_NE(text.find(b.message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckBroken,
    ::testing::Values(
        Broken{"Pelomar.005", nullptr,
               "error: cannot open data file Pelomar.005: file not found; the demo stops", 1},
        Broken{"Pelomar.004",
               [] {
                   std::vector<std::uint8_t> file = flat_picture(1);
                   file.resize(131'071, 0);
                   return file;
               },
               "too large: 131,071 bytes, and scene 1 reads at most 131,070", 1},
        Broken{"Pelomar.006",
               [] {
                   std::vector<std::uint8_t> file = flat_picture(3);
                   file.resize(file.size() - 10);
                   return file;
               },
               "the picture data ends in row 1398 of 1400", 1},
        Broken{"Pelomar.004",
               [] {
                   std::vector<std::uint8_t> file = flat_picture(1);
                   file[8] = 0x7F;  // the header says 128 pixels wide
                   file[9] = 0;
                   return file;
               },
               "the header does not describe the picture the demo decodes", 0},
        Broken{"PeLomar.002",
               [] {
                   return write_module(
                       small_module(ModuleLayout::flt4, 1, {65'534, 65'534, 65'534, 2}));
               },
               "sample 4 \"sample 4\": 2 bytes does not fit", 1},
        Broken{"Pelomar.001",
               [] {
                   Module m = small_module(ModuleLayout::mk, 1, {100});
                   m.patterns[0][5][2] = Cell{1, 500, 0, 0};
                   return write_module(m);
               },
               "1 note has a period outside the player's table of 36 (C-1 to B-3), where it starts "
               "nothing (the first at order position 1, pattern 0, row 5, channel 3)",
               1},
        Broken{"PeLomar.007",
               [] {
                   Module m = small_module(ModuleLayout::fifteen, 1, {100});
                   m.patterns[0][9][1] = Cell{2, 428, 0, 0};  // record 2 is empty
                   return write_module(m);
               },
               "1 cell names a sample of length 0", 1},
        Broken{"Pelomar.001",
               [] {
                   std::vector<std::uint8_t> file = fine_module();
                   std::copy_n("M!K!", 4, file.begin() + 1080);
                   return file;
               },
               "a signature the player does not know", 1},
        Broken{"Pelomar.001",
               [] {
                   std::vector<std::uint8_t> file = fine_module();
                   file.resize(file.size() - 100);
                   return file;
               },
               "the file ends 100 bytes early", 1},
        Broken{"Pelomar.001",
               [] {
                   Module m = small_module(ModuleLayout::mk, 1, {100});
                   m.patterns[0][3][1] = Cell{1, 428, 0xC, 0x20};
                   m.patterns[0][4][1] = Cell{0, 0, 0xC, 0x10};
                   m.patterns[0][63][2] = Cell{0, 0, 0xD, 0};
                   m.samples[0].repeat_length = 20;
                   return write_module(m);
               },
               "2 cells have effect C (set volume), which the player ignores", 0},
        Broken{"Pelomar.001",
               [] {
                   Module m = small_module(ModuleLayout::mk, 1, {100});
                   m.patterns[0][0][0].effect = 0;  // no speed in the first row
                   return write_module(m);
               },
               "the first row sets no speed", 0},
        Broken{"Pelomar.003", [] { return std::vector<std::uint8_t>(30'079, 0); },
               "short font: 30,079 of 30,080 bytes; glyphs from 46 ('Z') on are incomplete", 1},
        Broken{"Pelomar.003",
               [] {
                   std::vector<std::uint8_t> font = fine_font();
                   std::fill_n(font.begin() + 21 * glyph_bytes, glyph_bytes, 0);
                   return font;
               },
               "empty glyphs: A", 0}),
    [](const auto& param_info) { return "case_" + std::to_string(param_info.index); });

TEST(Check, ABreakInTheLastRowAndALoopAreWarnedAbout) {
    Module m = small_module(ModuleLayout::mk, 2, {100});
    m.patterns[0][63][2] = Cell{0, 0, 0xD, 0};
    m.samples[0].repeat_length = 20;
    std::ostringstream out;
    CheckReport report(out);
    check_module(write_module(m), report);
    EXPECT_EQ(report.errors(), 0) << out.str();
    EXPECT_NE(out.str().find("the player then skips the next order position"), std::string::npos);
    EXPECT_NE(out.str().find("sample 1 loops in other players"), std::string::npos);
    EXPECT_NE(out.str().find("one pass of the song: 64 rows"), std::string::npos) << out.str();
}

// What the demo refuses to open, the checker refuses in the demo's words, and it shows nothing
// of what lies outside the directory.
TEST(Check, EntriesThatTheDemoRefusesAreRefused) {
    const TempDir outside;
    outside.write("secret", std::vector<std::uint8_t>{'r', 'o', 'o', 't', ':', 'x', '\n'});
    // entry made in place of Pelomar.001, what the checker says
    // entry made in place of Pelomar.001 (false: not possible here), what the checker says
    const std::pair<std::function<bool(const std::filesystem::path&)>, const char*> cases[] = {
        {[&](const auto& p) {
             std::filesystem::create_symlink(outside.path() / "secret", p);
             return true;
         },
         "file not found"},  // a link out of the directory
        {[&](const auto& p) {
             std::filesystem::create_symlink(
                 std::filesystem::relative(outside.path() / "secret", p.parent_path()), p);
             return true;
         },
         "file not found"},  // a relative one
        {[](const auto& p) {
             std::filesystem::create_symlink("/dev/zero", p);
             return true;
         },
         "file not found"},  // a device, out of the directory too
        {[](const auto& p) {
             std::filesystem::create_symlink("nowhere", p);
             return true;
         },
         "file not found"},
        {[](const auto& p) { return std::filesystem::create_directory(p); }, "access denied"},
        {[](const auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "access denied"},
        // A device inside the directory; making one takes privileges that a build may lack.
        {[](const auto& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
         "access denied"},
    };
    for (const auto& [make, reason] : cases) {
        const DataDir d;
        const std::filesystem::path entry = d.dir.path() / "Pelomar.001";
        std::filesystem::remove(entry);
        if (!make(entry)) {
            ASSERT_EQ(errno, EPERM) << "only a device node may be refused us";
            continue;
        }
        const auto [status, text] = d.check();
        SCOPED_TRACE(text);
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(std::string("error: cannot open data file Pelomar.001: ") + reason),
                  std::string::npos);
        EXPECT_EQ(text.find("root"), std::string::npos);
        EXPECT_NE(text.find("1 error, 0 warnings"), std::string::npos);
    }
}

TEST(Check, OfNamesThatDifferInCaseTheDemosChoiceIsChecked) {
    const DataDir d;
    d.dir.write("PELOMAR.003", {1, 2, 3});  // sorts before "Pelomar.003", but is not exact
    d.dir.write("pelomar.004", {1, 2, 3});
    std::filesystem::remove(d.dir.path() / "Pelomar.004");
    d.dir.write("PELOMAR.004", flat_picture(1));  // the first in byte order, so the one opened
    const auto [status, text] = d.check();
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("2 entries match this name when case is ignored; the demo opens "
                        "Pelomar.003, the exact match"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the demo opens PELOMAR.004, the first in byte order"), std::string::npos)
        << text;
}

// A sparse file of more than 4 GiB in place of a picture, the font and a module: the check reads
// only what the demo would, so it finishes within a tenth of the memory that a whole read takes.
TEST(Check, AFileOfMoreThan4GiBIsCheckedFromItsStart) {
    const DataDir d;
    for (const char* name : {"Pelomar.004", "Pelomar.003", "Pelomar.001"}) {
        ASSERT_EQ(::truncate((d.dir.path() / name).c_str(), (off_t{1} << 32) + 4096), 0);
    }
    const TempDir out;
    const std::filesystem::path report = out.path() / "report.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer reserves terabytes of address space, so the cap is for plain builds.
        const rlimit cap{512L << 20, 512L << 20};
        ::setrlimit(RLIMIT_AS, &cap);
#endif
        std::ofstream text(report);
        const int status = check_directory(d.dir.path(), text);
        text.flush();
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("found as Pelomar.004, 4,294,967,295 bytes or more"), std::string::npos)
        << text;
    EXPECT_NE(text.find("too large: 4,294,967,295 bytes, and scene 1 reads at most 131,070"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("only the first 30,080 bytes are read"), std::string::npos) << text;
}

TEST(Check, ADirectoryThatIsNotThereFails) {
    std::ostringstream out;
    EXPECT_EQ(check_directory("/nonexistent/pelomar", out), 1);
    EXPECT_NE(out.str().find("not a directory"), std::string::npos);
}

}  // namespace
}  // namespace pelomar::content
