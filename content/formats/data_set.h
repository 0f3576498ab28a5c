#pragma once

// The seven data files of the demo as the content tools see them: the demo's own table
// (machine/data_files.h), each picture's size, and the scenes' names.

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/data_files.h"

namespace pelomar::content {

using FileKind = machine::DataFileKind;
using DataFile = machine::DataFileRole;
inline constexpr const auto& data_files = machine::data_file_roles;

struct ScenePicture {
    int width;                 // pixels
    int height;                // rows
    int bytes_per_plane_row;   // width / 8
    std::uint32_t size_limit;  // largest file the scene can read without overwriting its module
};

inline constexpr ScenePicture scene_picture_of(const machine::SceneFiles& files) {
    return {files.picture_width(), files.rows, files.bytes_per_plane_row, files.picture_limit};
}

inline constexpr std::array<ScenePicture, 3> scene_pictures = {{
    scene_picture_of(machine::scene_files[0]),
    scene_picture_of(machine::scene_files[1]),
    scene_picture_of(machine::scene_files[2]),
}};

inline const ScenePicture& scene_picture(int scene) {
    return scene_pictures[static_cast<std::size_t>(scene - 1)];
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
