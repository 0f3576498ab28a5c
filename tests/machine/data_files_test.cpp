// Whole-file reads in pieces of 65,535 bytes, the font read and the open failure, on the
// emulated PC.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "machine/data_files.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"

namespace pelomar {
namespace {

constexpr std::uint8_t marker = 0xA5;  // what memory holds before a read

std::vector<std::uint8_t> numbered(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

struct Fixture {
    test::TempDir dir;
    std::ostringstream errors;
    std::unique_ptr<pc::Pc> pc;

    void start() {
        pc::PcSinks sinks;
        sinks.errors = &errors;
        pc::PcConfig config;
        config.data_dir = dir.path();
        pc = std::make_unique<pc::Pc>(config, sinks);
        machine::reset_data_file_state();
        machine::set_open_failure_handler(nullptr);
    }
    void fill(std::uint16_t segment, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            pc->write_byte(static_cast<std::uint16_t>(segment + (i >> 16) * 0x1000),
                           static_cast<std::uint16_t>(i & 0xFFFF), marker);
        }
    }
};

// file size, then where its bytes must land
struct LayoutCase {
    std::size_t size;
    std::uint16_t last_piece;
    const char* why;
};

TEST(DataFiles, WholeFileLaidOutInPiecesOf65535Bytes) {
    const LayoutCase cases[] = {
        {0, 0, "empty: one read of 0 bytes, the buffer keeps its contents"},
        {100, 100, "one short piece"},
        {65'535, 0, "one full piece, then a read of 0 bytes at 0x5000"},
        {65'536, 1, "one full piece and 1 byte at 0x5000:0; 0x4000:FFFF untouched"},
        {131'071, 1, "two full pieces and one byte at 0x6000"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        const std::vector<std::uint8_t> bytes = numbered(c.size);
        f.dir.write("Pelomar.004", bytes);
        f.start();
        f.fill(0x4000, 4 * 0x10000);
        machine::open_data_file(*f.pc, "Pelomar.004");
        machine::measure_file(*f.pc);
        EXPECT_EQ(machine::data_file_size(), c.size);
        machine::read_whole_file(*f.pc, 0x4000, 6 * 65'535);
        machine::close_data_file(*f.pc);
        EXPECT_EQ(machine::last_piece_size(), c.last_piece);
        EXPECT_EQ(machine::whole_file_bytes_read(), c.size);
        for (std::size_t p = 0; p < c.size; ++p) {
            const auto segment = static_cast<std::uint16_t>(0x4000 + 0x1000 * (p / 65'535));
            const auto offset = static_cast<std::uint16_t>(p % 65'535);
            ASSERT_EQ(f.pc->read_byte(segment, offset), bytes[p]) << "file byte " << p;
        }
        // Past the file, and offset 0xFFFF of every segment, memory is as it was.
        for (std::uint16_t segment = 0x4000; segment < 0x8000; segment += 0x1000) {
            EXPECT_EQ(f.pc->read_byte(segment, 0xFFFF), marker);
        }
        const std::size_t after = c.size;
        const auto segment = static_cast<std::uint16_t>(0x4000 + 0x1000 * (after / 65'535));
        EXPECT_EQ(f.pc->read_byte(segment, static_cast<std::uint16_t>(after % 65'535)), marker);
        EXPECT_EQ(f.pc->open_file_count(), 0);
    }
}

TEST(DataFiles, FileLargerThanItsLimitIsCutWithOneWarning) {
    Fixture f;
    f.dir.write("Pelomar.004", numbered(140'000));
    f.start();
    f.fill(0x6000, 0x10000);
    machine::open_data_file(*f.pc, "pelomar.004");
    machine::measure_file(*f.pc);
    machine::read_whole_file(*f.pc, 0x4000, 2 * 65'535);
    EXPECT_EQ(machine::whole_file_bytes_read(), 2u * 65'535);
    // Nothing reaches the segment above the limit, where the module lies.
    for (std::uint32_t offset = 0; offset < 0x10000; offset += 997) {
        ASSERT_EQ(f.pc->read_byte(0x6000, static_cast<std::uint16_t>(offset)), marker);
    }
    const std::string errors = f.errors.str();
    EXPECT_NE(errors.find("pelomar.004 has 140000 bytes"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST(DataFiles, FileOf4GiBOrMoreCountsAsLargerThanItsLimit) {
    Fixture f;
    f.dir.write("Pelomar.004", {});
    ASSERT_EQ(::truncate((f.dir.path() / "Pelomar.004").c_str(),
                         static_cast<off_t>((std::uint64_t{1} << 32) + 100)),
              0);
    f.start();
    machine::open_data_file(*f.pc, "Pelomar.004");
    machine::measure_file(*f.pc);
    EXPECT_EQ(machine::data_file_size(), 0xFFFF'FFFFu) << "not 100, the size modulo 2^32";
    machine::read_whole_file(*f.pc, 0x4000, 2 * 65'535);
    EXPECT_EQ(machine::whole_file_bytes_read(), 2u * 65'535);
    EXPECT_NE(f.errors.str().find("Pelomar.004 has 4294967295 bytes or more, more than the 131070"),
              std::string::npos)
        << f.errors.str();
}

TEST(DataFiles, FontReadIsExactly30080Bytes) {
    // file size, bytes of the buffer that it fills
    const std::pair<std::size_t, std::size_t> cases[] = {
        {1000, 1000}, {30'080, 30'080}, {40'000, 30'080}};
    for (const auto& [size, filled] : cases) {
        SCOPED_TRACE(size);
        Fixture f;
        const std::vector<std::uint8_t> bytes = numbered(size);
        f.dir.write("Pelomar.003", bytes);
        f.start();
        f.fill(0x5000, 0x10000);
        machine::open_data_file(*f.pc, "Pelomar.003");
        machine::read_font_file(*f.pc, 0x5000, 0);
        machine::close_data_file(*f.pc);
        for (std::size_t i = 0; i < 30'081; ++i) {
            const std::uint8_t expected = i < filled ? bytes[i] : marker;
            ASSERT_EQ(f.pc->read_byte(0x5000, static_cast<std::uint16_t>(i)), expected) << i;
        }
    }
}

TEST(DataFiles, RewindGoesBackToTheStartAndChangesNothingElse) {
    Fixture f;
    f.dir.write("PeLomar.002", numbered(5000));
    f.start();
    machine::open_data_file(*f.pc, "PeLomar.002");
    machine::measure_file(*f.pc);
    const std::uint16_t handle = machine::data_file_handle();
    f.pc->file_read(handle, 0x6000, 0, 1084);
    machine::rewind_data_file(*f.pc);
    f.pc->file_read(handle, 0x6000, 2000, 4);
    EXPECT_EQ(f.pc->read_byte(0x6000, 2000), numbered(4)[0]);
    EXPECT_EQ(f.pc->read_byte(0x6000, 2003), numbered(4)[3]);
    EXPECT_EQ(machine::data_file_handle(), handle);
    EXPECT_EQ(machine::data_file_size(), 5000u);
}

TEST(DataFiles, FailedOpenEndsTheProgramWithStatusOne) {
    Fixture f;
    f.start();
    try {
        machine::open_data_file(*f.pc, "Pelomar.001");
        FAIL() << "open of a missing file returned";
    } catch (const machine::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
}

// The scene table and the table of roles name the same files: each scene's module and picture
// has that kind and scene among the roles, and every role is some scene's file or the font.
TEST(DataFiles, SceneTableAgreesWithTheRoles) {
    const auto role_of = [](std::string_view name) {
        for (const machine::DataFileRole& role : machine::data_file_roles) {
            if (role.name == name) {
                return role;
            }
        }
        ADD_FAILURE() << name << " has no role";
        return machine::DataFileRole{};
    };
    for (int scene = 1; scene <= 3; ++scene) {
        const machine::SceneFiles& files = machine::scene_files_of(scene);
        const machine::DataFileRole module = role_of(files.module);
        const machine::DataFileRole picture = role_of(files.picture);
        EXPECT_EQ(module.kind, machine::DataFileKind::module) << files.module;
        EXPECT_EQ(module.scene, scene) << files.module;
        EXPECT_EQ(picture.kind, machine::DataFileKind::picture) << files.picture;
        EXPECT_EQ(picture.scene, scene) << files.picture;
    }
    for (const machine::DataFileRole& role : machine::data_file_roles) {
        const machine::SceneFiles& files = machine::scene_files_of(role.scene);
        const bool loaded = role.name == files.module || role.name == files.picture ||
                            role.name == machine::data_file::scroller_font;
        EXPECT_TRUE(loaded) << role.name << " is no file of scene " << role.scene;
    }
}

// A file's scene by its name in any case; names that are near a data file's are none.
TEST(DataFiles, SceneOfAFileByItsName) {
    const struct {
        const char* name;
        int scene;
    } cases[] = {
        {"Pelomar.001", 1},
        {"PELOMAR.004", 1},
        {"pelomar.002", 2},
        {"PeLoMaR.003", 2},
        {"pelomar.005", 2},
        {"PELOMAR.006", 3},
        {"Pelomar.007", 3},
        {"Pelomar.008", 0},
        {"Pelomar.00", 0},
        {"Pelomar.0011", 0},
        {"", 0},
        {"Pelomar.00!", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(machine::scene_of_data_file(c.name), c.scene) << c.name;
    }
}

}  // namespace
}  // namespace pelomar
