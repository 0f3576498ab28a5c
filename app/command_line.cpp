#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>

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

ParseResult fail(std::string message) {
    ParseResult r;
    r.exit_status = 2;
    r.error = "pelomar: " + std::move(message);
    return r;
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

}  // namespace

ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::filesystem::path& default_data_dir) {
    CLI::App cli{
        "pelomar: three scenes of hardware-scrolled VGA pictures with module music, on "
        "an emulated PC.",
        "pelomar"};
    cli.set_version_flag("--version", std::string("pelomar ") + PELOMAR_VERSION);

    std::string data_dir, keys, stop_after, wav, video, trace, trace_ports, lpt1, lpt2,
        load_segment;
    std::vector<std::string> screenshots;
    bool headless = false;
    cli.add_option("--data", data_dir, "where the seven data files are")->type_name("DIR");
    cli.add_flag("--headless", headless, "no window and no sound device; as fast as possible");
    cli.add_option("--keys", keys, "keyboard input, e.g. \"1 esc@300 esc@700+5\"")
        ->type_name("SCRIPT");
    cli.add_option("--stop-after", stop_after, "switch the machine off at the end of frame N")
        ->type_name("N");
    cli.add_option("--screenshot", screenshots, "save frame N as a 640 x 400 PNG (repeatable)")
        ->type_name("N:FILE");
    cli.add_option("--wav", wav, "save the sound as WAV (16-bit mono, 48,000 Hz)")
        ->type_name("FILE");
    cli.add_option("--video", video, "save video and sound through the ffmpeg program")
        ->type_name("FILE");
    cli.add_option("--trace-io", trace, "write one line per port write: FRAME CLOCK PORT VALUE")
        ->type_name("FILE");
    cli.add_option("--trace-ports", trace_ports, "trace only these ports (hex, comma-separated)")
        ->type_name("LIST");
    cli.add_option("--lpt1", lpt1, "parallel port 1's address (hex); 0 means absent")
        ->type_name("HEX");
    cli.add_option("--lpt2", lpt2, "parallel port 2's address (hex); 0 means absent")
        ->type_name("HEX");
    cli.add_option("--load-segment", load_segment, "where DOS loads the program (hex)")
        ->type_name("HEX");
    CLI::App* check = cli.add_subcommand("check", "check the seven data files of a directory");
    std::string check_dir;
    check->add_option("DIR", check_dir, "the directory (default: the built-in content)");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        ParseResult r;
        r.output = cli.help();
        return r;
    } catch (const CLI::CallForVersion&) {
        ParseResult r;
        r.output = std::string("pelomar ") + PELOMAR_VERSION + "\n";
        return r;
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }

    Options o;
    o.data_dir = data_dir.empty() ? default_data_dir : std::filesystem::path(data_dir);
    o.headless = headless;
    if (check->parsed()) {
        o.check = true;
        o.check_dir = check_dir.empty() ? default_data_dir : std::filesystem::path(check_dir);
        ParseResult r;
        r.options = std::move(o);
        return r;
    }

    const pc::KeyScriptResult script = pc::parse_key_script(keys);
    if (!script.error.empty()) {
        return fail(script.error);
    }
    o.keys = script.events;
    if (o.headless && o.keys.empty() && stop_after.empty()) {
        return fail(
            "--headless needs keys (--keys) or an end (--stop-after): without either the "
            "prompt would wait for ever");
    }

    if (!stop_after.empty()) {
        o.stop_after = parse_decimal(stop_after);
        if (!o.stop_after) {
            return fail("--stop-after wants a frame number, not '" + stop_after + "'");
        }
    }
    for (const std::string& shot : screenshots) {
        const std::size_t colon = shot.find(':');
        const std::optional<std::uint32_t> frame =
            colon == std::string::npos ? std::nullopt : parse_decimal(shot.substr(0, colon));
        if (!frame || colon + 1 >= shot.size()) {
            return fail("--screenshot wants N:FILE (a frame number, a colon, a file), not '" +
                        shot + "'");
        }
        o.screenshots[*frame].emplace_back(shot.substr(colon + 1));
    }
    if (!wav.empty()) {
        o.wav = wav;
    }
    if (!video.empty()) {
        o.video = video;
    }
    if (!trace.empty()) {
        o.trace = trace;
    }
    std::size_t start = 0;
    while (!trace_ports.empty() && start <= trace_ports.size()) {
        const std::size_t comma = std::min(trace_ports.find(',', start), trace_ports.size());
        const std::string item = trace_ports.substr(start, comma - start);
        const std::optional<std::uint32_t> port = parse_hex(item);
        if (!port || *port > 0xFFFF) {
            return fail("--trace-ports wants hexadecimal ports separated by commas, not '" +
                        trace_ports + "'");
        }
        o.trace_ports.insert(static_cast<std::uint16_t>(*port));
        start = comma + 1;
    }
    std::string error;
    if ((!lpt1.empty() && !read_address(lpt1, "--lpt1", o.lpt1, error)) ||
        (!lpt2.empty() && !read_address(lpt2, "--lpt2", o.lpt2, error)) ||
        (!load_segment.empty() &&
         !read_address(load_segment, "--load-segment", o.load_segment, error))) {
        return fail(error);
    }
    ParseResult r;
    r.options = std::move(o);
    return r;
}

}  // namespace pelomar::app
