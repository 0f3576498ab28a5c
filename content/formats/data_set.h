#pragma once

// The seven data files of the demo: their names, what each holds and the limits the demo puts
// on them.

#include <array>
#include <cstdint>
#include <string_view>

namespace pelomar::content {

enum class FileKind { module, picture, font };

struct DataFile {
    std::string_view name;  // as the demo asks for it; matched without regard to case
    FileKind kind;
    int scene;  // 1..3
};

inline constexpr std::array<DataFile, 7> data_files = {{
    {"Pelomar.001", FileKind::module, 1},
    {"PeLomar.002", FileKind::module, 2},
    {"Pelomar.003", FileKind::font, 2},
    {"Pelomar.004", FileKind::picture, 1},
    {"Pelomar.005", FileKind::picture, 2},
    {"Pelomar.006", FileKind::picture, 3},
    {"PeLomar.007", FileKind::module, 3},
}};

struct ScenePicture {
    int width;                 // pixels
    int height;                // rows
    int bytes_per_plane_row;   // width / 8
    std::uint32_t size_limit;  // largest file the scene can read without overwriting its module
};

// Scenes 1 and 3 read their module first, so their picture may take two 65,535-byte pieces;
// scene 2 reads its picture first and may take six.
inline constexpr std::array<ScenePicture, 3> scene_pictures = {{
    {320, 800, 40, 131'070},
    {640, 200, 80, 393'210},
    {320, 1400, 40, 131'070},
}};

inline const ScenePicture& scene_picture(int scene) {
    return scene_pictures[scene - 1];
}

// The scenes by name, as projects and the tools' options call them.
inline constexpr std::array<std::string_view, 3> scene_names = {"glide", "marquee", "finale"};

// The scene of "1" to "3" or of a scene's name, in any case; 0 for anything else.
inline int scene_by_name(std::string_view text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') {
        return text[0] - '0';
    }
    for (std::size_t i = 0; i < scene_names.size(); ++i) {
        const std::string_view name = scene_names[i];
        bool same = text.size() == name.size();
        for (std::size_t c = 0; same && c < text.size(); ++c) {
            same = (text[c] | 0x20) == name[c];
        }
        if (same) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

}  // namespace pelomar::content
