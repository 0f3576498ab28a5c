#pragma once

// The command line of pelomar.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/scale.h"
#include "pc/key_event.h"

namespace pelomar::app {

struct Options {
    std::filesystem::path data_dir;
    bool headless = false;
    std::vector<pc::KeyEvent> keys;
    std::optional<std::uint32_t> stop_after;
    std::map<std::uint32_t, std::vector<std::filesystem::path>> screenshots;
    std::optional<std::filesystem::path> wav;
    std::optional<std::filesystem::path> video;
    int video_width = 1600;  // even, at least 640 × 400
    int video_height = 1200;
    bool video_lossless = false;    // FFV1 and FLAC rather than H.264 and AAC
    bool video_chroma_420 = false;  // H.264 colour at half resolution, for older players
    bool quiet = false;             // no progress or notes, only errors
    std::optional<std::filesystem::path> trace;
    std::set<std::uint16_t> trace_ports;  // empty: every port
    std::uint16_t lpt1 = 0x378;
    std::uint16_t lpt2 = 0x278;
    std::uint16_t load_segment = 0x0A00;
    std::optional<std::filesystem::path> scroll_text;  // a text file scene 2 scrolls instead
    // The window.
    host::Scale scale = host::Scale::sharp;
    int window_width = 960;
    int window_height = 720;
    bool fullscreen = false;
    // `pelomar check [DIR]`
    bool check = false;
    std::filesystem::path check_dir;  // as given; empty for the current directory
};

struct ParseResult {
    std::optional<Options> options;  // set when the program should run
    int exit_status = 0;             // otherwise: exit at once with this status
    std::string output;              // what to print first (help or version on standard output)
    std::string error;               // one line for standard error
};

ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::filesystem::path& default_data_dir);

}  // namespace pelomar::app
