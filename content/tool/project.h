#pragma once

// A project folder: one's own pictures, music, font and scroll text, named by a short
// project.toml, from which `pelomar-content build DIR` makes the seven data files in DIR/data.

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

namespace pelomar::content {

inline constexpr const char* project_file_name = "project.toml";

struct SceneSources {
    std::filesystem::path picture;  // a PNG or JPEG
    bool keep_indices = false;      // its palette indices are the colour numbers
    std::string fit;                // "", crop, pad or scale, for a picture of another size
    std::string dither = "auto";    // auto, diffusion, ordered or off
    std::filesystem::path music;    // a score (.score) or a module (.mod)
};

struct Project {
    std::filesystem::path dir;
    std::array<SceneSources, 3> scenes;  // glide, marquee, finale
    std::filesystem::path font;          // a TrueType font
    std::filesystem::path scroll_text;   // a text file; empty: the stored text
};

// Reads DIR/project.toml: `key = "value"` lines under [glide], [marquee], [finale], [font]
// and at the top, `#` comments. Paths are relative to DIR. Throws ContentError with the line
// of anything it does not know.
Project read_project(const std::filesystem::path& dir);

// Writes a starter project into DIR, which must not exist or be empty: the demo's own three
// pictures as palette PNGs, its three scores, the font from `fonts_dir`, its scroll text and
// the project.toml that names them. Says what it wrote to `out`.
void write_starter_project(const std::filesystem::path& dir, const std::filesystem::path& fonts_dir,
                           std::ostream& out);

// Makes the project's seven files into DIR/data, saying each step's result and every warning
// to `out`, then checks them; returns the check's status (0: all will play as intended).
// Throws ContentError when a source is bad.
int build_project(const Project& project, std::ostream& out);

}  // namespace pelomar::content
