#include "content/tool/project.h"

#include <fstream>
#include <sstream>

#include "content/check/check.h"
#include "content/formats/content_error.h"
#include "content/formats/data_set.h"
#include "content/formats/lower_case.h"
#include "content/formats/palette.h"
#include "content/formats/png_reader.h"
#include "content/formats/scroll_text_source.h"
#include "content/music/module_import.h"
#include "content/painting/font_builder.h"
#include "content/painting/paintings.h"
#include "content/painting/picture_converter.h"
#include "content/tool/builder.h"
#include "content/tool/starter_scores.h"
#include "scroller/scroll_text.h"

namespace pelomar::content {

namespace {

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of `key = value`: a quoted string, or true or false.
struct Value {
    std::string text;
    bool quoted = false;
};

Value parse_value(const std::string& raw, const std::string& where) {
    std::string text = trim(raw);
    if (!text.empty() && text.front() == '"') {
        const std::size_t close = text.find('"', 1);
        if (close == std::string::npos) {
            throw ContentError(where + ": the string has no closing quotation mark");
        }
        const std::string rest = trim(text.substr(close + 1));
        if (!rest.empty() && rest.front() != '#') {
            throw ContentError(where + ": '" + rest + "' after the string");
        }
        return {text.substr(1, close - 1), true};
    }
    const std::size_t comment = text.find('#');
    text = trim(text.substr(0, comment == std::string::npos ? text.size() : comment));
    if (text != "true" && text != "false") {
        throw ContentError(where + ": the value is a \"quoted\" path, true or false, not '" + text +
                           "'");
    }
    return {text, false};
}

std::filesystem::path path_value(const Value& v, const std::string& where) {
    if (!v.quoted || v.text.empty()) {
        throw ContentError(where + ": the value is a \"quoted\" file name");
    }
    return v.text;
}

// Where a project's file is: relative names from the project's folder.
std::filesystem::path in_project(const Project& p, const std::filesystem::path& file) {
    return file.is_absolute() ? file : p.dir / file;
}

const char* const scene_lines[3] = {
    "# Scene 1: a 320 x 800 picture that glides down and back up.",
    "# Scene 2: a 640 x 200 picture below the scroll text; its left 320 x 159 show.",
    "# Scene 3: a 320 x 1400 picture that rolls upwards.",
};

std::string starter_project_file() {
    std::ostringstream s;
    s << "# A pelomar project. `pelomar-content build .` makes the seven data files into data/;\n"
         "# then play them with `pelomar --data data --scroll-text scroll.txt`.\n"
         "# Names are relative to this folder. Pictures are PNGs or JPEGs; with\n"
         "# keep_indices = true a palette PNG of the scene's size keeps its indices (0 to 15) as\n"
         "# the colour numbers; without it each pixel takes the nearest colour the scene shows,\n"
         "# dither = \"auto\", \"diffusion\", \"ordered\" or \"off\", and a picture of another\n"
         "# size needs fit = \"crop\", \"pad\" or \"scale\". Music is a score (.score) or a\n"
         "# module (.mod).\n\n"
         "scroll_text = \"scroll.txt\"\n";
    for (int scene = 1; scene <= 3; ++scene) {
        const std::string name(scene_names[scene - 1]);
        s << '\n'
          << scene_lines[scene - 1] << "\n[" << name << "]\npicture = \"" << name
          << ".png\"\nkeep_indices = true\nmusic = \"" << name << ".score\"\n";
    }
    s << "\n# The scroller's font, rendered from a TrueType font.\n[font]\nsource = \"font.ttf\"\n";
    return s.str();
}

// The stored scroll text without its blanks at the ends, in lines of at most 72 characters.
std::string starter_scroll_text() {
    std::string text(scroller::scroll_text);
    text = trim(text);
    std::string out, line;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > 72) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + '\n';
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void write_scene_png(const std::filesystem::path& path, const IndexedImage& image, int scene) {
    std::vector<std::uint8_t> palette;
    for (const Rgb6& c : scene_palette(scene).colours) {
        palette.insert(palette.end(), {to_8bit(c.r), to_8bit(c.g), to_8bit(c.b)});
    }
    write_palette_png(path, image.width, image.height, image.pixels, palette);
}

}  // namespace

Project read_project(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / project_file_name;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        throw ContentError(dir.string() + " has no " + project_file_name +
                           "; 'pelomar-content new DIR' makes a project to start from");
    }
    const std::vector<std::uint8_t> bytes = read_file(file);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Project p;
    p.dir = dir;
    bool font_named = false;
    std::array<bool, 3> picture_named{}, music_named{};
    std::string table;  // "" at the top, else the scene's name or "font"
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.string() + ":" + std::to_string(number);
        line = trim(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            table = close == std::string::npos ? "" : trim(line.substr(1, close - 1));
            if (scene_by_name(table) == 0 && table != "font") {
                throw ContentError(where + ": unknown section " + line +
                                   "; the sections are [glide], [marquee], [finale], [font]");
            }
            if (table.size() == 1) {
                throw ContentError(where + ": name the scene: [glide], [marquee] or [finale]");
            }
            table = lower_case(table);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            throw ContentError(where + ": expected key = value, not '" + line + "'");
        }
        const std::string key = trim(line.substr(0, equals));
        const Value value = parse_value(line.substr(equals + 1), where);
        const int scene = scene_by_name(table);
        if (table.empty() && key == "scroll_text") {
            p.scroll_text = path_value(value, where);
        } else if (table == "font" && key == "source") {
            p.font = path_value(value, where);
            font_named = true;
        } else if (scene != 0 && key == "picture") {
            p.scenes[scene - 1].picture = path_value(value, where);
            picture_named[scene - 1] = true;
        } else if (scene != 0 && key == "music") {
            p.scenes[scene - 1].music = path_value(value, where);
            music_named[scene - 1] = true;
        } else if (scene != 0 && (key == "fit" || key == "dither") && value.quoted) {
            try {  // an unknown mode is refused here, with its line
                key == "fit" ? static_cast<void>(fit_mode(value.text))
                             : static_cast<void>(dither_mode(value.text));
            } catch (const ContentError& e) {
                throw ContentError(where + ": " + e.what());
            }
            (key == "fit" ? p.scenes[scene - 1].fit : p.scenes[scene - 1].dither) = value.text;
        } else if (scene != 0 && key == "keep_indices" && !value.quoted) {
            p.scenes[scene - 1].keep_indices = value.text == "true";
        } else {
            throw ContentError(where + ": unknown key '" + key + "'" +
                               (table.empty() ? "" : " in [" + table + "]"));
        }
    }
    for (int scene = 1; scene <= 3; ++scene) {
        const std::string name(scene_names[scene - 1]);
        if (!picture_named[scene - 1] || !music_named[scene - 1]) {
            throw ContentError(file.string() + ": [" + name + "] needs a picture and a music");
        }
    }
    if (!font_named) {
        throw ContentError(file.string() + ": [font] needs a source");
    }
    return p;
}

void write_starter_project(const std::filesystem::path& dir, const std::filesystem::path& fonts_dir,
                           std::ostream& out) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
        throw ContentError(dir.string() + " exists and is not empty; name a new folder");
    }
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw ContentError(dir.string() + ": can not be created: " + ec.message());
    }
    const IndexedImage pictures[3] = {paint_glide(), paint_marquee(fonts_dir),
                                      paint_credits(fonts_dir)};
    for (int scene = 1; scene <= 3; ++scene) {
        const std::string name(scene_names[scene - 1]);
        write_scene_png(dir / (name + ".png"), pictures[scene - 1], scene);
        write_text(dir / (name + ".score"), starter_score(scene));
    }
    std::filesystem::copy_file(fonts_dir / "DejaVuSans-Bold.ttf", dir / "font.ttf", ec);
    if (ec) {
        throw ContentError((fonts_dir / "DejaVuSans-Bold.ttf").string() +
                           ": can not be copied: " + ec.message());
    }
    write_text(dir / "scroll.txt", starter_scroll_text());
    write_text(dir / project_file_name, starter_project_file());
    out << "A project in " << dir.string()
        << ": glide.png, marquee.png, finale.png, their three scores, font.ttf, scroll.txt and "
        << project_file_name << ". Change any of them, then run\n"
        << "  pelomar-content build " << dir.string() << "\n";
}

int build_project(const Project& p, std::ostream& out) {
    std::vector<BuiltFile> files;
    for (const DataFile& f : data_files) {
        const SceneSources& sources = p.scenes[f.scene - 1];
        BuiltFile built{std::string(f.name), {}};
        std::filesystem::path from;
        std::string result;
        std::vector<std::string> warnings;
        switch (f.kind) {
            case FileKind::module: {
                from = in_project(p, sources.music);
                if (lower_case(from.extension().string()) == ".score") {
                    built.bytes = build_module(from, warnings);
                    result = "made from the score";
                } else {
                    ImportedModule imported;
                    try {
                        imported = import_module(read_file(from));
                    } catch (const ContentError& e) {
                        throw ContentError(from.string() + ": " + e.what());
                    }
                    built.bytes = write_module(imported.module);
                    result = "imported from a tracker's module, " +
                             std::to_string(imported.losses.size()) +
                             (imported.losses.size() == 1 ? " loss" : " losses");
                    for (const std::string& line : imported.done) {
                        warnings.push_back(line);
                    }
                    for (const std::string& line : imported.losses) {
                        warnings.push_back("lost: " + line);
                    }
                }
                break;
            }
            case FileKind::font:
                from = in_project(p, p.font);
                built.bytes = build_font_file(from, FontStyle{});
                result = "47 glyphs rendered";
                break;
            case FileKind::picture: {
                from = in_project(p, sources.picture);
                PictureOptions options;
                options.scene = f.scene;
                options.keep_indices = sources.keep_indices;
                options.fit = fit_mode(sources.fit);
                options.dither = dither_mode(sources.dither);
                try {
                    ConvertedPicture converted = convert_picture(from, options);
                    built.bytes = std::move(converted.file);
                    result = converted.summary;
                } catch (const ContentError& e) {
                    // The converter names the file itself, where it knows it.
                    const std::string what = e.what();
                    throw ContentError(
                        what.rfind(from.string(), 0) == 0 ? what : from.string() + ": " + what);
                }
                break;
            }
        }
        out << from.lexically_relative(p.dir).string() << " -> data/" << f.name << " (scene "
            << f.scene << ", " << scene_names[f.scene - 1] << "): " << result << '\n';
        for (const std::string& w : warnings) {
            out << "  warning: " << w << '\n';
        }
        files.push_back(std::move(built));
    }
    if (!p.scroll_text.empty()) {
        const std::filesystem::path from = in_project(p, p.scroll_text);
        const std::vector<std::uint8_t> bytes = read_file(from);
        const ScrollText text = prepare_scroll_text(std::string(bytes.begin(), bytes.end()));
        if (text.fault) {
            throw ContentError(from.string() + ":" + std::to_string(text.fault->line) + ":" +
                               std::to_string(text.fault->column) + ": " + text.fault->message);
        }
        out << from.lexically_relative(p.dir).string() << ": " << text.text.size()
            << " characters with the blanks at both ends, "
            << with_commas(scroller::scroll_text_limit) << " allowed\n";
    }
    const std::filesystem::path data = check_folder((p.dir / "data").string()).path;
    write_data_set(files, data);  // creates it
    out << '\n';
    const int status = check_directory(data, out);
    if (status == 0) {
        out << "\nPlay it: pelomar --data " << data.string();
        if (!p.scroll_text.empty()) {
            out << " --scroll-text " << in_project(p, p.scroll_text).string();
        }
        out << '\n';
    }
    return status;
}

}  // namespace pelomar::content
