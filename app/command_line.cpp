#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>

#include "host/scale.h"
#include "pc/key_script.h"

namespace pelomar::app {

namespace {

// A whole number in the given base, all of the text and nothing else.
std::optional<std::uint32_t> parse_number(std::string_view text, int base) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Hexadecimal, with or without a leading "0x".
std::optional<std::uint32_t> parse_hex(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    return parse_number(text, 16);
}

std::optional<std::uint32_t> parse_decimal(std::string_view text) {
    return parse_number(text, 10);
}

// One line for standard error: what is wrong, and where to look.
std::string error_line(const std::string& message) {
    return "pelomar: " + message + "; try 'pelomar --help'";
}

ParseResult fail(const std::string& message) {
    ParseResult r;
    r.exit_status = 2;
    r.error = error_line(message);
    return r;
}

// What --help tells after the options, before and after the key names.
constexpr const char* window_keys_help = R"(Window keys:
  Esc                 ends the current scene (the demo's own key); after the third, the end
  F11, Alt+Enter      full screen, and back to the window
  Alt+Pause, Ctrl+P   pauses picture and sound (the title says so); again to go on
  Ctrl+F5             saves the picture as pelomar-N.png (640 x 400) and prints its name
  Ctrl+Alt+F5         starts and stops a video, pelomar-N.mp4 (also Ctrl+Shift+F5, for
                      systems that keep Ctrl+Alt+F5 to switch consoles)
  Ctrl+F6             starts and stops a WAV of the sound, pelomar-N.wav
  Ctrl+F9             quits at once (status 0), as closing the window does
These never reach the demo; the other keys do.)";

constexpr const char* key_script_help =
    "\"1\" types 1 at the prompt (the DAC on parallel port 1; 2 for port 2, 3 for the PC "
    "speaker); \"esc@300\" presses Esc as frame 300 begins (70.086 frames a second).";

constexpr const char* exit_status_help = R"("--" ends the options.

With no display to open a window on, pelomar records the whole demo to pelomar.mp4 in the
working directory instead (pelomar-2.mp4 and so on when that name is taken).

Exit status:
  0    the demo ended, or --stop-after was reached
  1    the demo failed (a data file that cannot be opened, not enough memory)
  2    a wrong command line
  3    the host failed (an output that cannot be written, no ffmpeg for --video)
  130  stopped by SIGINT (Ctrl-C), 143 by SIGTERM, at the end of a frame, in the window (paused
       or not) as in every other run; every output is complete and kept)";

constexpr const char* check_help = R"(Exit status:
  0    every file is there and can be used (warnings aside)
  1    a file is missing or wrong
  2    a wrong command line, or a DIR that does not exist)";

// Words filled into lines of at most `width` characters.
std::string wrap(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, blank - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = blank + 1;
    }
    return out + line;
}

// The names of pc/key_script's table, the digits, letters and function keys as ranges.
std::string key_names_help() {
    std::string names;
    int function_keys = 0;
    bool digits = false, letters = false;
    std::vector<std::string_view> others;
    for (const pc::KeyName& key : pc::key_names()) {
        const std::string_view n = key.name;
        if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) {
            digits = true;
        } else if (n.size() == 1) {
            letters = true;
        } else if (n.size() > 1 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
            ++function_keys;
        } else {
            others.push_back(n);
        }
    }
    for (const std::string_view n : others) {
        names += std::string(n) + " ";
    }
    names += std::string(digits ? "0-9 " : "") + (letters ? "a-z " : "");
    if (function_keys > 0) {
        names += "f1-f" + std::to_string(function_keys) + " ";
    }
    std::string aliases;
    for (const pc::KeyAlias& a : pc::key_aliases()) {
        aliases += (aliases.empty() ? "" : ", ") + std::string(a.alias);
    }
    return wrap("Key names for --keys, in any case: " + names.substr(0, names.size() - 1) +
                    ", and " + aliases + ". " + key_script_help,
                92);
}

// An option that takes a value and was given an empty one: "--wav ''" names no file, and
// taking it as absent would quietly drop what was asked for.
std::string empty_value(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_type_size() == 0 || option->count() == 0) {
            continue;
        }
        for (const std::string& value : option->results()) {
            if (value.empty()) {
                return option->get_name(false, true) + " was given an empty value";
            }
        }
    }
    return {};
}

// The least number of letters inserted, deleted, replaced or swapped with the next that turn
// one word into the other (the optimal string alignment distance).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// What an unknown word such as "--hedless" or "chek" was likely meant to be: the long option
// or the subcommand of `app` nearest to it, when near enough (at most one edit in three
// letters); empty otherwise.
std::string nearest_known(std::string_view unknown, const CLI::App& app) {
    std::string best;
    std::size_t best_distance = 0;
    const auto consider = [&](std::string_view word, std::string_view name, std::string shown) {
        const std::size_t distance = edit_distance(word, name);
        if (3 * distance <= std::max(word.size(), name.size()) &&
            (best.empty() || distance < best_distance)) {
            best = std::move(shown);
            best_distance = distance;
        }
    };
    if (unknown.starts_with("--")) {
        // The program's options, and those of a subcommand given.
        const std::string_view word = unknown.substr(2, unknown.find('=') - 2);
        std::vector<const CLI::App*> apps{&app};
        for (const CLI::App* sub : app.get_subcommands()) {
            apps.push_back(sub);
        }
        for (const CLI::App* a : apps) {
            for (const CLI::Option* option : a->get_options()) {
                for (const std::string& name : option->get_lnames()) {
                    consider(word, name, "--" + name);
                }
            }
        }
    } else if (!unknown.starts_with("-")) {
        for (const CLI::App* sub : app.get_subcommands(nullptr)) {
            consider(unknown, sub->get_name(), sub->get_name());
        }
    }
    return best;
}

// The arguments that no option took, in the order given, each unknown option or subcommand with
// the known one that it most resembles; a "--" only marks where options end.
std::string unexpected_arguments(const CLI::App& app) {
    std::string text;
    int count = 0;
    bool options_ended = false;
    for (const std::string& extra : app.remaining(true)) {
        if (extra == "--") {
            options_ended = true;
            continue;
        }
        text += (text.empty() ? "'" : " '") + extra + "'";
        ++count;
        if (!options_ended) {
            if (const std::string near = nearest_known(extra, app); !near.empty()) {
                text += " (did you mean " + near + "?)";
            }
        }
    }
    return (count == 1 ? "unexpected argument " : "unexpected arguments ") + text;
}

// An option that takes one value and was given it more than once.
std::string repeated_option(std::initializer_list<const CLI::App*> apps) {
    for (const CLI::App* a : apps) {
        for (const CLI::Option* option : a->get_options()) {
            if (option->get_type_size() != 0 && option->get_items_expected_max() == 1 &&
                option->count() > 1) {
                const std::string name = option->get_name(false, true);
                return option->count() == 2
                           ? name + " given twice"
                           : name + " given " + std::to_string(option->count()) + " times";
            }
        }
    }
    return {};
}

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

// "WxH" (or "WXH"), two decimal numbers, e.g. 1600x1200.
std::optional<Size> parse_size(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> w = parse_decimal(text.substr(0, x));
    const std::optional<std::uint32_t> h = parse_decimal(text.substr(x + 1));
    if (!w || !h) {
        return std::nullopt;
    }
    return Size{*w, *h};
}

// A 16-bit hexadecimal option such as --lpt1 378.
bool read_address(const std::string& text, const char* option, std::uint16_t& out,
                  std::string& error) {
    const std::optional<std::uint32_t> value = parse_hex(text);
    if (!value || *value > 0xFFFF) {
        error =
            std::string(option) + " wants a hexadecimal address from 0 to ffff, not '" + text + "'";
        return false;
    }
    out = static_cast<std::uint16_t>(*value);
    return true;
}

// Each group of options: its values as given, the options that fill them (in the order --help
// lists them) and the reading of the values into Options, which gives the first error found.

// What to run and for how long.
struct RunOptions {
    std::string data_dir, keys, stop_after;
    bool headless = false;

    void add(CLI::App& cli) {
        cli.add_option("--data", data_dir, "where the seven data files are")->type_name("DIR");
        cli.add_flag("--headless", headless, "no window and no sound device; as fast as possible");
        cli.add_option("--keys", keys, "keyboard input, e.g. \"1 esc@300 esc@700+5\"")
            ->type_name("SCRIPT");
        cli.add_option("--stop-after", stop_after, "switch the machine off at the end of frame N")
            ->type_name("N");
    }

    std::string read(Options& o) const {
        const pc::KeyScriptResult script = pc::parse_key_script(keys);
        if (!script.error.empty()) {
            return script.error;
        }
        o.keys = script.events;
        if (o.headless && o.keys.empty() && stop_after.empty()) {
            return "--headless needs keys (--keys) or an end (--stop-after): without either the "
                   "prompt would wait for ever";
        }
        if (!stop_after.empty()) {
            o.stop_after = parse_decimal(stop_after);
            if (!o.stop_after) {
                return "--stop-after wants a frame number, not '" + stop_after + "'";
            }
        }
        return {};
    }
};

// What is recorded: screenshots, sound, video and the port trace.
struct RecordingOptions {
    std::vector<std::string> screenshots;
    std::string wav, video, video_size, video_codec, video_chroma, trace, trace_ports;

    void add(CLI::App& cli) {
        cli.add_option("--screenshot", screenshots, "save frame N as a 640 x 400 PNG (repeatable)")
            ->type_name("N:FILE");
        cli.add_option("--wav", wav, "save the sound as WAV (16-bit mono, 48,000 Hz)")
            ->type_name("FILE");
        cli.add_option("--video", video,
                       "save video and sound through the ffmpeg program (.mp4, or .mkv for "
                       "--video-codec lossless)")
            ->type_name("FILE");
        cli.add_option("--video-size", video_size,
                       "the video's size (default 1600x1200: each pixel a sharp 5 x 6 block)")
            ->type_name("WxH");
        cli.add_option("--video-codec", video_codec,
                       "h264 (with AAC, the default) or lossless (FFV1 with FLAC, for .mkv)")
            ->type_name("CODEC")
            ->transform(CLI::IsMember({"h264", "lossless"}, CLI::ignore_case).description(""));
        cli.add_option("--video-chroma", video_chroma,
                       "H.264's colour: 444 (the default, every pixel its own colour) or 420 "
                       "(shared by 2 x 2, for players that refuse 4:4:4)")
            ->type_name("444|420")
            ->check(CLI::IsMember({"444", "420"}).description(""));
        cli.add_option("--trace-io", trace, "write one line per port write: FRAME CLOCK PORT VALUE")
            ->type_name("FILE");
        cli.add_option("--trace-ports", trace_ports,
                       "trace only these ports (hex, comma-separated)")
            ->type_name("LIST");
    }

    std::string read(Options& o) const {
        for (const std::string& shot : screenshots) {
            const std::size_t colon = shot.find(':');
            const std::optional<std::uint32_t> frame =
                colon == std::string::npos ? std::nullopt : parse_decimal(shot.substr(0, colon));
            if (!frame || colon + 1 >= shot.size()) {
                return "--screenshot wants N:FILE (a frame number, a colon, a file), not '" + shot +
                       "'";
            }
            o.screenshots[*frame].emplace_back(shot.substr(colon + 1));
        }
        if (!wav.empty()) {
            o.wav = wav;
        }
        if (!video.empty()) {
            o.video = video;
        }
        if (!video_size.empty()) {
            // Even numbers (for the video's 4:2:0 colour), at least the 640 × 400 of one text
            // screen.
            const std::optional<Size> size = parse_size(video_size);
            if (!size || size->width < 640 || size->height < 400 || size->width > 7680 ||
                size->height > 4320 || size->width % 2 != 0 || size->height % 2 != 0) {
                return "--video-size wants WIDTHxHEIGHT, even numbers from 640x400 to "
                       "7680x4320, not '" +
                       video_size + "'";
            }
            o.video_width = static_cast<int>(size->width);
            o.video_height = static_cast<int>(size->height);
        }
        o.video_lossless = video_codec == "lossless";
        o.video_chroma_420 = video_chroma == "420";
        if (!trace.empty()) {
            o.trace = trace;
        }
        std::size_t start = 0;
        while (!trace_ports.empty() && start <= trace_ports.size()) {
            const std::size_t comma = std::min(trace_ports.find(',', start), trace_ports.size());
            const std::optional<std::uint32_t> port =
                parse_hex(std::string_view(trace_ports).substr(start, comma - start));
            if (!port || *port > 0xFFFF) {
                return "--trace-ports wants hexadecimal ports separated by commas, not '" +
                       trace_ports + "'";
            }
            o.trace_ports.insert(static_cast<std::uint16_t>(*port));
            start = comma + 1;
        }
        return {};
    }
};

// The emulated PC's settings, and the demo's text.
struct MachineOptions {
    std::string lpt1, lpt2, load_segment, scroll_text;

    void add(CLI::App& cli) {
        cli.add_option("--lpt1", lpt1, "parallel port 1's address (hex); 0 means absent")
            ->type_name("HEX");
        cli.add_option("--lpt2", lpt2, "parallel port 2's address (hex); 0 means absent")
            ->type_name("HEX");
        cli.add_option("--load-segment", load_segment, "where DOS loads the program (hex)")
            ->type_name("HEX");
        cli.add_option("--scroll-text", scroll_text, "a text file that scene 2 scrolls instead")
            ->type_name("FILE");
    }

    std::string read(Options& o) const {
        if (!scroll_text.empty()) {
            o.scroll_text = scroll_text;
        }
        std::string error;
        if ((!lpt1.empty() && !read_address(lpt1, "--lpt1", o.lpt1, error)) ||
            (!lpt2.empty() && !read_address(lpt2, "--lpt2", o.lpt2, error)) ||
            (!load_segment.empty() &&
             !read_address(load_segment, "--load-segment", o.load_segment, error))) {
            return error;
        }
        return {};
    }
};

// What the program shows: the progress line and the window.
struct DisplayOptions {
    bool quiet = false;
    std::string scale, window;
    bool fullscreen = false;

    void add(CLI::App& cli) {
        cli.add_flag("-q,--quiet", quiet, "no progress line and no notes; errors only");
        cli.add_option("--scale", scale,
                       "how the picture fills the window: sharp (the default), nearest or smooth")
            ->type_name("MODE")
            ->transform(
                CLI::IsMember({"sharp", "nearest", "smooth"}, CLI::ignore_case).description(""));
        cli.add_option("--window", window, "the window's size at start (default 960x720)")
            ->type_name("WxH");
        cli.add_flag("--fullscreen", fullscreen, "start in full screen (Alt+Enter or F11 toggles)");
    }

    std::string read(Options& o) const {
        // The transform has put a given mode in lower case.
        o.scale = scale == "nearest"  ? host::Scale::nearest
                  : scale == "smooth" ? host::Scale::smooth
                                      : host::Scale::sharp;
        if (!window.empty()) {
            const std::optional<Size> size = parse_size(window);
            if (!size || size->width < 320 || size->height < 240 || size->width > 16384 ||
                size->height > 16384) {
                return "--window wants WIDTHxHEIGHT from 320x240 to 16384x16384, not '" + window +
                       "'";
            }
            o.window_width = static_cast<int>(size->width);
            o.window_height = static_cast<int>(size->height);
        }
        o.fullscreen = fullscreen;
        return {};
    }
};

// `pelomar check [DIR]`.
struct CheckOptions {
    CLI::App* command = nullptr;
    std::string dir;
    bool quiet = false;

    void add(CLI::App& cli) {
        command = cli.add_subcommand("check", "check the seven data files of a directory");
        command->footer(check_help);
        command->add_option("DIR", dir, "the directory (default: the current one)");
        command->add_flag("-q,--quiet", quiet, "no report: the exit status only");
    }
};

}  // namespace

ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::filesystem::path& default_data_dir) {
    CLI::App cli{
        "pelomar: three scenes of hardware-scrolled VGA pictures with module music, on "
        "an emulated PC.",
        "pelomar"};
    cli.set_version_flag("-V,--version", std::string("pelomar ") + PELOMAR_VERSION);
    cli.footer(std::string(window_keys_help) + "\n\n" + key_names_help() + "\n\n" +
               exit_status_help);

    RunOptions run;
    RecordingOptions recording;
    MachineOptions machine;
    DisplayOptions display;
    CheckOptions check;
    run.add(cli);
    recording.add(cli);
    machine.add(cli);
    display.add(cli);
    check.add(cli);

    // "--data=" would take the next argument as its value.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 3 && arg.substr(0, 2) == "--" && arg.back() == '=') {
            return fail(std::string(arg.substr(0, arg.size() - 1)) + " was given an empty value");
        }
    }
    // Every failure of CLI11's own becomes one line of ours; help and version go to standard
    // output.
    cli.failure_message([check_command = check.command](const CLI::App* app, const CLI::Error& e) {
        if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
            return error_line(unexpected_arguments(*app));
        }
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
            const std::string repeated = repeated_option({app, check_command});
            return error_line(repeated.empty() ? e.what() : repeated);
        }
        return error_line(e.what());
    });
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        ParseResult r;
        r.exit_status = cli.exit(e, out, err) == 0 ? 0 : 2;
        r.output = out.str();
        r.error = err.str();
        return r;
    }
    for (const CLI::App* app :
         {static_cast<const CLI::App*>(&cli), static_cast<const CLI::App*>(check.command)}) {
        if (std::string e = empty_value(*app); !e.empty()) {
            return fail(e);
        }
    }

    Options o;
    o.data_dir = run.data_dir.empty() ? default_data_dir : std::filesystem::path(run.data_dir);
    o.headless = run.headless;
    o.quiet = display.quiet || check.quiet;
    if (check.command->parsed()) {
        o.check = true;
        o.check_dir = check.dir;  // empty: the current directory
        ParseResult r;
        r.options = std::move(o);
        return r;
    }
    if (std::string e = run.read(o); !e.empty()) {
        return fail(e);
    }
    if (std::string e = recording.read(o); !e.empty()) {
        return fail(e);
    }
    if (std::string e = display.read(o); !e.empty()) {
        return fail(e);
    }
    if (std::string e = machine.read(o); !e.empty()) {
        return fail(e);
    }
    ParseResult r;
    r.options = std::move(o);
    return r;
}

}  // namespace pelomar::app
