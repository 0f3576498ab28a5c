// pelomar-content: builds the demo's seven data files, converts users' own material into data
// files, shows data files as PNG images and checks a directory of them.

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include "content/check/check.h"
#include "content/formats/content_error.h"
#include "content/formats/data_set.h"
#include "content/formats/escaped_text.h"
#include "content/formats/font_format.h"
#include "content/formats/module_format.h"
#include "content/music/module_import.h"
#include "content/music/module_render.h"
#include "content/music/song_timing.h"
#include "content/painting/font_builder.h"
#include "content/painting/picture_converter.h"
#include "content/painting/preview.h"
#include "content/tool/builder.h"
#include "content/tool/project.h"
#include "player/output_profile.h"

namespace {

namespace content = pelomar::content;
namespace machine = pelomar::machine;

// A subcommand and its work, run after the command line has been read; the work returns the
// exit status.
struct Command {
    CLI::App* subcommand;
    std::function<int()> run;
};

// A wrong command line: one line, and where to look; the exit status is 2.
int usage_error(const std::string& message) {
    std::cerr << "pelomar-content: " << message << "; try 'pelomar-content --help'\n";
    return 2;
}

void print_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) {
        std::cerr << "pelomar-content: warning: " << content::escaped_text(w) << '\n';
    }
}

std::vector<std::uint8_t> parse_colours(const std::string& text) {
    std::vector<std::uint8_t> colours;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int value = -1;
        try {
            std::size_t used = 0;
            value = std::stoi(item, &used);
            if (used != item.size()) {
                value = -1;
            }
        } catch (const std::exception&) {
            value = -1;
        }
        if (value < 0 || value > 15) {
            throw CLI::ValidationError("--fill", "colour numbers lie between 0 and 15: " + text);
        }
        colours.push_back(static_cast<std::uint8_t>(value));
    }
    if (colours.empty()) {
        throw CLI::ValidationError("--fill", "needs at least one colour number");
    }
    return colours;
}

// The scene of a picture named like one of the demo's files or after its scene (glide.pcx),
// or 0.
int scene_from_name(const std::filesystem::path& path, bool& is_font) {
    if (const int scene = content::scene_by_name(path.stem().string());
        scene != 0 && path.stem().string().size() > 1) {
        is_font = false;
        return scene;
    }
    if (const content::DataFile* f = machine::find_data_file(path.filename().string())) {
        is_font = f->kind == content::FileKind::font;
        return f->kind == content::FileKind::picture ? f->scene : 0;
    }
    return 0;
}

Command add_build(CLI::App& app) {
    struct Options {
        std::string out_dir, scores_dir, fonts_dir = "/usr/share/fonts/truetype/dejavu";
    };
    auto o = std::make_shared<Options>();
    CLI::App* build = app.add_subcommand(
        "build",
        "Build a project's seven data files into DIR/data, or with --scores the demo's own "
        "into DIR");
    build
        ->add_option("--scores", o->scores_dir,
                     "Folder with glide.score, marquee.score and finale.score: build the demo's "
                     "own files")
        ->check(CLI::ExistingDirectory);
    build->add_option("--fonts", o->fonts_dir, "Folder with the DejaVu fonts (with --scores)")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    build->add_option("DIR", o->out_dir, "The project folder, or with --scores where to write")
        ->required();
    return {build, [o] {
                if (o->scores_dir.empty()) {
                    return content::build_project(content::read_project(o->out_dir), std::cout);
                }
                std::vector<std::string> warnings;
                const auto files = content::build_data_set({o->scores_dir, o->fonts_dir}, warnings);
                print_warnings(warnings);
                content::write_data_set(files, o->out_dir);
                return 0;
            }};
}

Command add_new(CLI::App& app) {
    struct Options {
        std::string dir, fonts_dir = "/usr/share/fonts/truetype/dejavu";
    };
    auto o = std::make_shared<Options>();
    CLI::App* make = app.add_subcommand(
        "new", "Write a starter project into DIR: pictures, scores, font, scroll text");
    make->add_option("--fonts", o->fonts_dir, "Folder with the DejaVu fonts")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    make->add_option("DIR", o->dir, "The new project folder")->required();
    return {make, [o] {
                content::write_starter_project(o->dir, o->fonts_dir, std::cout);
                return 0;
            }};
}

// --scene as a number or a scene's name.
std::function<std::string(const std::string&)> scene_check() {
    return [](const std::string& text) {
        return content::scene_by_name(text) != 0
                   ? std::string()
                   : "the scene is 1, 2, 3, glide, marquee or finale, not '" + text + "'";
    };
}

Command add_picture(CLI::App& app) {
    struct Options {
        std::string input, output, dither = "auto", scene, fit;
        bool keep_indices = false, animated = false;
    };
    auto o = std::make_shared<Options>();
    CLI::App* picture =
        app.add_subcommand("picture", "Make a PNG or JPEG into the picture file of a scene");
    picture
        ->add_option("--scene", o->scene,
                     "1 or glide (320 x 800), 2 or marquee (640 x 200), 3 or finale (320 x 1400)")
        ->required()
        ->check(scene_check());
    picture
        ->add_option("--dither", o->dither,
                     "auto (error diffusion when the picture has more than 16 colours), "
                     "diffusion (or on), ordered, off")
        ->check(CLI::IsMember({"auto", "on", "off", "diffusion", "ordered"}))
        ->capture_default_str();
    picture
        ->add_option("--fit", o->fit,
                     "For a picture of another size: crop (cover, keep the middle), pad (fit "
                     "inside, black around) or scale (stretch)")
        ->check(CLI::IsMember({"crop", "pad", "scale"}));
    picture->add_flag("--keep-indices", o->keep_indices,
                      "Use a palette PNG's indices (0 to 15) as the colour numbers");
    picture->add_flag("--animated-colours", o->animated,
                      "Also use the colours that scenes 2 and 3 animate or inherit");
    picture->add_option("INPUT", o->input, "The PNG or JPEG")->required()->check(CLI::ExistingFile);
    picture->add_option("OUTPUT", o->output, "The picture file to write")->required();
    return {picture, [o] {
                content::PictureOptions options;
                options.scene = content::scene_by_name(o->scene);
                options.dither = content::dither_mode(o->dither);
                options.fit = content::fit_mode(o->fit);
                options.keep_indices = o->keep_indices;
                options.animated_colours = o->animated;
                const content::ConvertedPicture converted =
                    content::convert_picture(o->input, options);
                content::write_file(o->output, converted.file);
                std::cout << o->output << ": " << converted.summary << '\n';
                return 0;
            }};
}

Command add_font(CLI::App& app) {
    struct Options {
        std::string input, output, fill = "12,7,8";
        content::FontStyle style;
        int outline = content::FontStyle{}.outline, shadow = content::FontStyle{}.shadow;
    };
    auto o = std::make_shared<Options>();
    CLI::App* font =
        app.add_subcommand("font", "Render a TrueType font into the scroller's font file");
    font->add_option("--size", o->style.size, "Em height in pixels; capitals are about 0.73 of it")
        ->check(CLI::Range(8.0, 60.0))
        ->capture_default_str();
    font->add_option("--baseline", o->style.baseline, "Row of the baseline in the 40-row glyph")
        ->check(CLI::Range(1, 39))
        ->capture_default_str();
    font->add_option("--width-scale", o->style.width_scale, "Narrowing of the letters, 0.3 to 1.5")
        ->check(CLI::Range(0.3, 1.5))
        ->capture_default_str();
    font->add_option("--fill", o->fill, "Fill colours, in bands from top to bottom")
        ->capture_default_str();
    font->add_option("--outline", o->outline, "Outline colour")
        ->check(CLI::Range(0, 15))
        ->capture_default_str();
    font->add_option("--shadow", o->shadow, "Shadow colour")
        ->check(CLI::Range(0, 15))
        ->capture_default_str();
    font->add_option("INPUT", o->input, "The TrueType font")->required()->check(CLI::ExistingFile);
    font->add_option("OUTPUT", o->output, "The font file to write")->required();
    // A bad colour list is a wrong command line: the parse reports it.
    font->callback([o] { o->style.fill = parse_colours(o->fill); });
    return {font, [o] {
                content::FontStyle style = o->style;
                style.outline = static_cast<std::uint8_t>(o->outline);
                style.shadow = static_cast<std::uint8_t>(o->shadow);
                content::write_file(o->output, content::build_font_file(o->input, style));
                std::cout << o->output << ": 47 glyphs, " << content::font_file_bytes << " bytes\n";
                return 0;
            }};
}

Command add_module(CLI::App& app) {
    struct Options {
        std::string input, output;
    };
    auto o = std::make_shared<Options>();
    CLI::App* module = app.add_subcommand("module", "Make a score into a music module");
    module->add_option("SCORE", o->input, "The score")->required()->check(CLI::ExistingFile);
    module->add_option("OUTPUT", o->output, "The module file to write")->required();
    return {module, [o] {
                std::vector<std::string> warnings;
                const std::vector<std::uint8_t> bytes = content::build_module(o->input, warnings);
                print_warnings(warnings);
                content::write_file(o->output, bytes);
                std::cout << o->output << ":\n";
                content::CheckReport report(std::cout);
                content::check_module(bytes, report);
                return 0;
            }};
}

Command add_import(CLI::App& app) {
    struct Options {
        std::string input, output;
    };
    auto o = std::make_shared<Options>();
    CLI::App* import = app.add_subcommand(
        "import", "Make a tracker's module into one the demo's player plays, listing each loss");
    import->add_option("MODULE", o->input, "The tracker's module (.mod)")
        ->required()
        ->check(CLI::ExistingFile);
    import->add_option("OUTPUT", o->output, "The module file to write")->required();
    return {import, [o] {
                const content::ImportedModule imported = [&] {
                    try {
                        return content::import_module(content::read_file(o->input));
                    } catch (const content::ContentError& e) {
                        throw content::ContentError(o->input + ": " + e.what());
                    }
                }();
                const std::vector<std::uint8_t> bytes = content::write_module(imported.module);
                content::write_file(o->output, bytes);
                std::cout << o->output << ": imported from " << o->input << '\n';
                for (const std::string& line : imported.done) {
                    std::cout << "  " << content::escaped_text(line) << '\n';
                }
                std::cout << "  " << imported.losses.size()
                          << (imported.losses.size() == 1 ? " loss" : " losses") << '\n';
                for (const std::string& line : imported.losses) {
                    std::cout << "  lost: " << content::escaped_text(line) << '\n';
                }
                content::CheckReport report(std::cout);
                content::check_module(bytes, report);
                return report.errors() == 0 ? 0 : 1;
            }};
}

// Renders `input` into the WAV file `output`; the errors of a module that the player cannot
// play are thrown.
int render_file(const std::string& input, const std::string& output, double seconds,
                unsigned mask) {
    const std::vector<std::uint8_t> bytes = content::read_file(input);
    std::uint64_t interrupts = 0;
    if (seconds > 0) {
        interrupts = static_cast<std::uint64_t>(
            seconds * pelomar::player::output_rate(pelomar::player::lpt_dac_profile));
    } else {
        const content::ParsedModule parsed = content::parse_module(bytes);
        interrupts =
            content::time_song_pass(parsed.song_length, parsed.order_table, parsed.module.patterns)
                .dac_interrupts;
    }
    // The file is made with the first block, once the module has loaded.
    std::optional<content::DacWavWriter> wav;
    content::render_module(bytes, interrupts, mask, [&](std::span<const std::uint8_t> block) {
        if (!wav) {
            wav.emplace(output, static_cast<std::uint32_t>(interrupts));
        }
        wav->write(block);
    });
    if (wav) {
        wav->finish();
    }
    return 0;
}

Command add_render(CLI::App& app) {
    struct Options {
        std::string input, output, solo = "1234";
        double seconds = 0;
    };
    auto o = std::make_shared<Options>();
    CLI::App* render = app.add_subcommand(
        "render", "Play a module as the demo's player does on the DAC, into a WAV file");
    render->add_option("--seconds", o->seconds, "How long; one pass of the song when not given")
        ->check(CLI::Range(0.1, 3600.0));
    render->add_option("--channels", o->solo, "The channels to hear, e.g. 13 for channels 1 and 3")
        ->capture_default_str();
    render->add_option("MODULE", o->input, "The module")->required()->check(CLI::ExistingFile);
    render->add_option("OUTPUT", o->output, "The WAV file to write (8-bit, 10,027 Hz)")->required();
    return {render, [o] {
                unsigned mask = 0;
                for (char ch : o->solo) {
                    if (ch < '1' || ch > '4') {
                        return usage_error("--channels takes the digits 1 to 4");
                    }
                    mask |= 1u << (ch - '1');
                }
                try {
                    return render_file(o->input, o->output, o->seconds, mask);
                } catch (const content::ContentError& e) {
                    throw content::ContentError(o->input + ": " + e.what());
                }
            }};
}

Command add_check(CLI::App& app) {
    struct Options {
        std::string dir;
        bool quiet = false;
    };
    auto o = std::make_shared<Options>();
    CLI::App* check = app.add_subcommand("check", "Check the seven data files in DIR");
    check->add_option("DIR", o->dir, "The directory (default: the current one)");
    check->add_flag("-q,--quiet", o->quiet, "No report: the exit status only");
    return {check, [o] {
                const content::CheckFolder folder = content::check_folder(o->dir);
                if (!folder.error.empty()) {
                    return usage_error(folder.error);
                }
                std::ostream nowhere(nullptr);
                return content::check_directory(folder.path, o->quiet ? nowhere : std::cout);
            }};
}

Command add_preview(CLI::App& app) {
    struct Options {
        std::string input, output, scene;
        bool as_font = false;
    };
    auto o = std::make_shared<Options>();
    CLI::App* preview = app.add_subcommand("preview", "Show a picture or font file as a PNG");
    preview
        ->add_option("--scene", o->scene,
                     "The scene of a picture, 1 to 3 or glide, marquee, finale (found from the "
                     "name otherwise)")
        ->check(scene_check());
    preview->add_flag("--font", o->as_font, "The file is a scroller font");
    preview->add_option("INPUT", o->input, "The picture or font file")
        ->required()
        ->check(CLI::ExistingFile);
    preview->add_option("OUTPUT", o->output, "The PNG to write")->required();
    return {preview, [o] {
                const std::vector<std::uint8_t> bytes = content::read_file(o->input);
                bool named_font = false;
                const int named_scene = scene_from_name(o->input, named_font);
                const int scene = content::scene_by_name(o->scene);
                if (o->as_font || (scene == 0 && named_font)) {
                    content::preview_font(bytes, o->output);
                } else if (scene != 0 || named_scene != 0) {
                    content::preview_picture(bytes, scene != 0 ? scene : named_scene, o->output);
                } else {
                    return usage_error("say --scene N or --font for " + o->input);
                }
                return 0;
            }};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Builds the seven data files of the pelomar demo, converts your own pictures, fonts "
        "and scores into data files, and checks a directory of them."};
    app.set_version_flag("-V,--version", std::string("pelomar-content ") + PELOMAR_VERSION);
    app.require_subcommand(1);
    const Command commands[] = {add_new(app),    add_build(app),  add_picture(app),
                                add_font(app),   add_module(app), add_import(app),
                                add_render(app), add_check(app),  add_preview(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // With no command taken, what is left is a command or an option that does not exist.
        const std::vector<std::string> left = app.remaining();
        if (app.get_subcommands().empty() && !left.empty()) {
            const std::string& first = left.front();
            return usage_error(
                (first.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + first +
                "'");
        }
        if (app.get_subcommands().empty()) {
            std::string names;
            for (const Command& command : commands) {
                names += (names.empty() ? "" : ", ") + command.subcommand->get_name();
            }
            return usage_error("say what to do: one of " + names);
        }
        return usage_error(e.what());
    }

    try {
        for (const Command& command : commands) {
            if (command.subcommand->parsed()) {
                return command.run();
            }
        }
    } catch (const content::ContentError& e) {
        // The message may quote bytes of the user's file: shown escaped.
        std::cerr << "pelomar-content: " << content::escaped_text(e.what()) << '\n';
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::cerr << "pelomar-content: " << content::escaped_text(e.what()) << '\n';
        return 1;
    }
    return 0;
}
