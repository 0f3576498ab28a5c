// pelomar: builds the emulated PC, picks a front end and runs the demo on it.

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "app/command_line.h"
#include "app/data_location.h"
#include "app/window_title.h"
#include "content/check/check.h"
#include "content/formats/scroll_text_source.h"
#include "driver/run_demo.h"
#include "host/child_process.h"
#include "host/console.h"
#include "host/display_check.h"
#include "host/fan_out.h"
#include "host/free_name.h"
#include "host/live.h"
#include "host/port_trace.h"
#include "host/progress_line.h"
#include "host/run_guard.h"
#include "host/screenshots.h"
#include "host/stop_signals.h"
#include "host/video_writer.h"
#include "host/wav_writer.h"
#include "machine/machine.h"
#include "pc/frame.h"
#include "pc/key_script.h"
#include "pc/pc.h"
#include "scroller/scroll_text.h"

namespace {

using namespace pelomar;

constexpr int status_host_failed = 3;

// The recording made when there is no display: the DAC on parallel port 1, and each scene
// shown for about 40 seconds (2,800 frames at 70.086 a second) before Escape moves on.
constexpr const char* no_display_keys = "1 esc@2850 esc@5650 esc@8450";
constexpr std::uint32_t no_display_end = 8450;  // the demo ends as the last Escape is seen

// The terminal for the whole run.
host::Console& console() {
    static host::Console c;
    return c;
}

int report(const std::string& message, int status) {
    console().err() << "pelomar: " << message << '\n';
    return status;
}

// What the run is for, beyond the options.
struct Plan {
    std::optional<std::uint32_t> last_frame;  // when known, for the progress line
    bool no_display_recording = false;
};

// Runs the demo until it ends or the machine is switched off; returns the demo's exit status.
int run_demo_on(pc::Pc& pc) {
    try {
        driver::run_demo(pc);
    } catch (const machine::ProgramExit& exit) {
        return exit.code;
    } catch (const pc::PowerOff&) {
        return 0;
    } catch (const host::WindowClosed&) {
        return 0;
    }
}

std::string megabytes(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", ec ? 0.0 : static_cast<double>(bytes) / 1e6);
    return text;
}

int run(const app::Options& o, const Plan& plan) {
    host::ScreenshotTaker screenshots;
    host::WavWriter wav;
    host::VideoWriter video;
    host::PortTrace trace;
    std::optional<host::LiveFrontEnd> live;
    std::optional<host::ProgressLine> progress;
    host::RunGuard guard;
    host::FrameFanOut frames;
    host::SoundFanOut sound;
    pc::PcConfig config;
    config.data_dir = o.data_dir;
    config.load_segment = o.load_segment;
    config.lpt1 = o.lpt1;
    config.lpt2 = o.lpt2;
    config.stop_after_frame = o.stop_after;
    config.keys = o.keys;

    host::catch_stop_signals();
    // Every output is created before the machine starts, so that a bad path costs nothing.
    if (std::string e = screenshots.prepare(o.screenshots); !e.empty()) {
        return report(e, status_host_failed);
    }
    frames.add(&screenshots);
    guard.watch([&] { return screenshots.failed(); });
    if (o.wav) {
        if (std::string e = wav.open(*o.wav, config.sample_rate); !e.empty()) {
            return report(e, status_host_failed);
        }
        sound.add(&wav);
        guard.watch([&] { return wav.failed(); });
    }
    host::VideoOptions video_options;
    video_options.size = {o.video_width, o.video_height};
    video_options.codec = o.video_lossless     ? host::VideoCodec::lossless
                          : o.video_chroma_420 ? host::VideoCodec::h264_420
                                               : host::VideoCodec::h264;
    if (o.video) {
        if (std::string e = video.open(*o.video, config.sample_rate, video_options); !e.empty()) {
            return report(e, status_host_failed);
        }
        frames.add(&video);
        sound.add(&video);
        guard.watch([&] { return video.failed(); });
    }
    if (o.trace) {
        if (std::string e = trace.open(*o.trace, o.trace_ports); !e.empty()) {
            return report(e, status_host_failed);
        }
        guard.watch([&] { return trace.failed(); });
    }
    if (!o.headless) {
        host::LiveOptions window;
        window.scale = o.scale;
        window.width = o.window_width;
        window.height = o.window_height;
        window.fullscreen = o.fullscreen;
        window.video = video_options;
        live.emplace(window, console().err());
        if (const host::LiveFrontEnd::Opened opened = live->open(config.sample_rate);
            opened.failure != host::OpenFailure::none) {
            return report(opened.error, status_host_failed);
        }
        live->set_title_source(
            [&o](const pc::PcInput& pc) { return app::window_title(pc, o.lpt1, o.lpt2); });
        frames.add(&*live);
        sound.add(&*live);
    } else if (!o.quiet && isatty(STDERR_FILENO) != 0) {
        progress.emplace(console().err(), o.stop_after ? o.stop_after : plan.last_frame);
        frames.watch(&*progress);
    }
    frames.watch(&guard);

    pc::PcSinks sinks;
    sinks.frames = &frames;
    sinks.sound = sound.empty() ? nullptr : &sound;
    sinks.trace = o.trace ? &trace : nullptr;
    sinks.terminal = &console().out();
    sinks.errors = live ? &live->errors() : &console().err();
    int status = 0;
    std::optional<host::RunStopped> stopped;
    {
        pc::Pc pc(config, sinks);
        const auto run_machine = [&pc, &stopped] {
            int demo_status = 0;
            try {
                demo_status = run_demo_on(pc);
            } catch (const host::RunStopped& s) {
                stopped = s;
            }
            pc.flush_sound();
            return demo_status;
        };
        if (live) {
            live->attach(pc);
            status = live->run(run_machine);
        } else {
            status = run_machine();
        }
    }
    if (live && !live->demo_failed()) {
        live.reset();  // a failed demo's window stays for the box that says why (below)
    }
    if (progress) {
        progress->clear();
    }
    console().out().flush();

    // A run cut short keeps what it made; the screenshots of frames after the stop are not
    // missed, they were never due.
    std::vector<std::string> errors = screenshots.finish(!stopped);
    for (std::string e : {wav.finish(), video.finish(), trace.finish()}) {
        if (!e.empty()) {
            errors.push_back(std::move(e));
        }
    }
    for (const std::string& e : errors) {
        report(e, 0);
    }
    if (stopped && stopped->signal != 0) {
        const bool outputs = o.wav || o.video || o.trace || !o.screenshots.empty();
        return report(std::string("stopped by ") + host::signal_name(stopped->signal) +
                          " at the end of frame " + std::to_string(stopped->frame) +
                          (outputs ? "; what was written so far is kept, complete" : ""),
                      128 + stopped->signal);
    }
    if (!errors.empty()) {
        return status_host_failed;
    }
    if (live) {
        if (const int signal = live->show_failure(); signal != 0) {
            return report(std::string("stopped by ") + host::signal_name(signal), 128 + signal);
        }
    }
    if (plan.no_display_recording && !o.quiet) {
        char length[64];
        const double seconds = static_cast<double>(video.frames()) * pc::Frame::rate_denominator /
                               pc::Frame::rate_numerator;
        std::snprintf(length, sizeof length, "%d:%02d", static_cast<int>(seconds) / 60,
                      static_cast<int>(seconds) % 60);
        report("the demo is recorded in " + std::filesystem::absolute(*o.video).string() + " (" +
                   length + ", " + std::to_string(o.video_width) + " x " +
                   std::to_string(o.video_height) + ", " + megabytes(*o.video) + ")",
               0);
    }
    return status;
}

// Without a display the demo cannot be watched, so it is recorded instead: the whole demo
// unless the command line says otherwise.
std::optional<int> plan_no_display_recording(app::Options& o, Plan& plan) {
    const std::string why = host::missing_display();
    if (why.empty()) {
        return std::nullopt;
    }
    std::string taken;  // the names passed over, for the note
    if (!o.video) {
        // pelomar.mp4, or the first free one of pelomar-2.mp4, pelomar-3.mp4, ...
        const host::FreeName name = host::first_free_name("mp4", host::FirstName::plain);
        const int number = name.number;
        o.video = name.path;
        if (number == 2) {
            taken = " (pelomar.mp4 is taken)";
        } else if (number > 2) {
            taken = " (pelomar.mp4 to pelomar-" + std::to_string(number - 1) + ".mp4 are taken)";
        }
    }
    if (host::find_program("ffmpeg").empty()) {
        return report(why +
                          ", and recording the demo instead needs the ffmpeg program "
                          "(apt-get install ffmpeg)",
                      status_host_failed);
    }
    if (o.keys.empty()) {
        o.keys = pc::parse_key_script(no_display_keys).events;
        plan.last_frame = no_display_end;
    }
    o.headless = true;
    plan.no_display_recording = true;
    if (!o.quiet) {
        report(why + "; recording the demo to " + std::filesystem::absolute(*o.video).string() +
                   " instead" + taken,
               0);
    }
    return std::nullopt;
}

// Reads and prepares --scroll-text's file into `text`; an empty result, or the one line that
// refuses it. More than this many bytes cannot hold a text that fits.
constexpr std::streamsize scroll_text_file_limit = 1 << 20;

std::string load_scroll_text(const std::filesystem::path& file, std::string& text) {
    const std::string name = "scroll text " + file.string();
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        return name + " is a directory";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "cannot open " + name + ": " + std::generic_category().message(errno);
    }
    std::string source(static_cast<std::size_t>(scroll_text_file_limit) + 1, '\0');
    in.read(source.data(), scroll_text_file_limit + 1);
    if (in.bad()) {
        return "cannot read " + name;
    }
    source.resize(static_cast<std::size_t>(in.gcount()));
    if (in.gcount() > scroll_text_file_limit) {
        return name + " is larger than 1 MiB, far more than the 11,593 characters that fit";
    }
    content::ScrollText prepared = content::prepare_scroll_text(source);
    if (prepared.fault) {
        return name + ", line " + std::to_string(prepared.fault->line) + ", column " +
               std::to_string(prepared.fault->column) + ": " + prepared.fault->message;
    }
    text = std::move(prepared.text);
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    // Beside an installed program first, then in the build tree: both relative to the
    // executable, so that a tree moved as a whole still finds its data.
    const app::DataSearch data =
        app::find_data(app::executable_directory(argc > 0 ? argv[0] : nullptr),
                       {PELOMAR_INSTALLED_DATA_DIR, PELOMAR_BUILD_DATA_DIR});
    const app::ParseResult parsed =
        app::parse_command_line(argc, argv, data.found.value_or(std::filesystem::path()));
    if (!parsed.options) {
        std::cout << parsed.output;
        if (!parsed.error.empty()) {
            std::cerr << parsed.error << '\n';
        }
        return parsed.exit_status;
    }
    app::Options o = *parsed.options;
    std::error_code ec;
    if (o.check) {
        const content::CheckFolder folder = content::check_folder(o.check_dir.string());
        if (!folder.error.empty()) {
            return report(folder.error + "; try 'pelomar --help'", 2);
        }
        host::exit_at_stop_signals();
        std::ostream nowhere(nullptr);
        return content::check_directory(folder.path, o.quiet ? nowhere : std::cout);
    }
    if (o.data_dir.empty()) {
        return report(app::no_data_message(data), 1);
    }
    if (!std::filesystem::is_directory(o.data_dir, ec)) {
        return report(
            "data directory " + o.data_dir.string() + " does not exist; try 'pelomar --help'", 2);
    }
    // Lives until the program ends, as the scroller reads it during the run.
    std::string scroll_text;
    if (o.scroll_text) {
        if (std::string e = load_scroll_text(*o.scroll_text, scroll_text); !e.empty()) {
            return report(e + "; try 'pelomar --help'", 2);
        }
        scroller::use_scroll_text(scroll_text.c_str());
    }
    Plan plan;
    if (!o.headless) {
        if (const std::optional<int> failed = plan_no_display_recording(o, plan)) {
            return *failed;
        }
    }
    try {
        return run(o, plan);
    } catch (const std::exception& e) {
        // Nothing in the run should throw; if the host runs out of something, say what.
        return report(std::string("the host failed: ") + e.what(), status_host_failed);
    }
}
