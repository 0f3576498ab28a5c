#pragma once

// The seven data files: their names, what each holds, the limits the demo puts on them, and
// the access to the one file that is open at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "machine/memory_map.h"

namespace pelomar::machine {

// The names as they are passed to DOS; DOS matches them without regard to case.
namespace data_file {
inline constexpr std::string_view scene1_module = "Pelomar.001";
inline constexpr std::string_view scene2_module = "PeLomar.002";
inline constexpr std::string_view scroller_font = "Pelomar.003";
inline constexpr std::string_view scene1_picture = "Pelomar.004";
inline constexpr std::string_view scene2_picture = "Pelomar.005";
inline constexpr std::string_view scene3_picture = "Pelomar.006";
inline constexpr std::string_view scene3_module = "PeLomar.007";
}  // namespace data_file

enum class DataFileKind : std::uint8_t { module, picture, font };

struct DataFileRole {
    std::string_view name;
    DataFileKind kind;
    int scene;  // the scene that loads it, 1 to 3
};

// The seven files in the order of their names.
inline constexpr std::array<DataFileRole, 7> data_file_roles{{
    {data_file::scene1_module, DataFileKind::module, 1},
    {data_file::scene2_module, DataFileKind::module, 2},
    {data_file::scroller_font, DataFileKind::font, 2},
    {data_file::scene1_picture, DataFileKind::picture, 1},
    {data_file::scene2_picture, DataFileKind::picture, 2},
    {data_file::scene3_picture, DataFileKind::picture, 3},
    {data_file::scene3_module, DataFileKind::module, 3},
}};

// Whether two file names are the same as DOS matches them: A-Z and a-z alike, every other
// byte as it is.
constexpr bool same_dos_name(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i) {
        same = fold(a[i]) == fold(b[i]);
    }
    return same;
}

// The data file of this name, matched as DOS matches names; null when no data file has it.
constexpr const DataFileRole* find_data_file(std::string_view name) {
    for (const DataFileRole& role : data_file_roles) {
        if (same_dos_name(role.name, name)) {
            return &role;
        }
    }
    return nullptr;
}

// The scene that loads the file of this name: 1 to 3, or 0 when no data file has the name.
constexpr int scene_of_data_file(std::string_view name) {
    const DataFileRole* role = find_data_file(name);
    return role != nullptr ? role->scene : 0;
}

struct SceneFiles {
    std::string_view module;
    std::string_view picture;
    std::uint16_t rows;                 // picture rows
    std::uint16_t bytes_per_plane_row;  // bytes of one picture row in one plane, 8 pixels each
    std::uint32_t picture_limit;        // largest picture file that fits below what is loaded

    constexpr int picture_width() const { return bytes_per_plane_row * 8; }  // pixels
};

// Scenes 1 and 3 load their module first, so their picture may span two pieces of 65,535
// bytes below the pattern area; scene 2 decodes its picture before anything else is loaded,
// so it may span six, the whole picture buffer.
inline constexpr std::array<SceneFiles, 3> scene_files{{
    {data_file::scene1_module, data_file::scene1_picture, 800, 40, 2 * picture_piece_bytes},
    {data_file::scene2_module, data_file::scene2_picture, 200, 80, picture_buffer_capacity},
    {data_file::scene3_module, data_file::scene3_picture, 1400, 40, 2 * picture_piece_bytes},
}};

// Scene 1 to 3.
constexpr const SceneFiles& scene_files_of(int scene) {
    return scene_files[static_cast<std::size_t>(scene - 1)];
}

inline constexpr std::uint16_t largest_read = 65'535;  // bytes one DOS read takes
inline constexpr std::uint16_t font_file_size = 30'080;

// Called when a data file cannot be opened; it must end the program (it never returns).
using OpenFailureHandler = void (*)(Machine& m, std::string_view name, DosError error);
void set_open_failure_handler(OpenFailureHandler handler);

// Opens the named file read-only and keeps its handle; on failure the handler ends the program.
void open_data_file(Machine& m, std::string_view name);
// Stores the file's size and goes back to its start.
void measure_file(Machine& m);
// Reads the measured file whole, in pieces of 65,535 bytes, each at offset 0 of its own
// 64 KiB segment from `destination` up. At most `limit` bytes are read: a larger file is cut
// there, with one warning on standard error, so that it cannot overwrite what lies above.
void read_whole_file(Machine& m, std::uint16_t destination, std::uint32_t limit);
// One read of exactly 30,080 bytes to segment:offset.
void read_font_file(Machine& m, std::uint16_t segment, std::uint16_t offset);
void rewind_data_file(Machine& m);
void close_data_file(Machine& m);

std::uint16_t data_file_handle();
std::uint32_t data_file_size();
std::uint16_t last_piece_size();
// The bytes that the last `read_whole_file` put into memory: the file's size, or less when the
// file was cut at its limit or a read came back short.
std::uint32_t whole_file_bytes_read();

// Puts the file-access state at its program-start values.
void reset_data_file_state();

}  // namespace pelomar::machine
