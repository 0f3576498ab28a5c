#pragma once

// The live front end: an SDL2 window with the demo's picture, its sound on the default audio
// device and the keyboard passed to the emulated PC. The machine runs on a thread of its own,
// paced by the sound device's clock; the window's thread shows the newest finished frame at
// the display's own rate and handles the keys that never reach the demo.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "host/last_line.h"
#include "host/scale.h"
#include "host/video_writer.h"
#include "pc/sinks.h"

union SDL_Event;

namespace pelomar::host {

class WindowRecorder;

// Thrown out of the running machine when the user quits (the window closed, Ctrl+F9). A stop
// signal is not a quit: the run guard stops the run, as in a headless run.
struct WindowClosed {};

struct LiveOptions {
    Scale scale = Scale::sharp;
    int width = 960;  // window size in screen pixels
    int height = 720;
    bool fullscreen = false;
    VideoOptions video;  // for the recordings started from the window
};

// Why the window could not open.
enum class OpenFailure { none, no_display, other };

class LiveFrontEnd final : public pc::FrameSink, public pc::SoundSink {
public:
    LiveFrontEnd(LiveOptions options, std::ostream& messages);
    ~LiveFrontEnd() override;
    LiveFrontEnd(const LiveFrontEnd&) = delete;
    LiveFrontEnd& operator=(const LiveFrontEnd&) = delete;

    // Opens the window and the audio device. A missing audio device is not a failure: the
    // demo then runs silently, after one warning line.
    struct Opened {
        OpenFailure failure = OpenFailure::none;
        std::string error;  // one line, for a failure
    };
    Opened open(std::uint32_t sample_rate);
    // The machine that receives the keys; set before it runs.
    void attach(pc::PcInput& input) { input_ = &input; }
    // Gives the window's title from what the attached machine shows; called on the
    // machine's thread after each frame.
    void set_title_source(std::function<std::string(const pc::PcInput&)> title) {
        title_ = std::move(title);
    }
    // The machine's DOS standard error: passed on to the messages' stream, its last line kept
    // for show_failure().
    std::ostream& errors() { return errors_; }

    // Runs `machine` on a thread of its own while this thread runs the window, until the
    // machine ends or the user quits; returns the machine's result, or 0 when the user quit.
    int run(const std::function<int()>& machine);

    // On the machine's thread.
    void frame_done(std::uint32_t number, const pc::Frame& frame) override;
    void sound_block(std::span<const std::int16_t> samples) override;

    // Gaps in the sound so far (device requests that found the queue short), not counting
    // the start and pauses.
    std::uint64_t sound_gaps() const;

    // Whether the demo ended by itself with a failure (a non-zero status) and said why on its
    // standard error.
    bool demo_failed() const { return demo_failed_ && !errors_buffer_.line().empty(); }
    // For someone who started the program from a desktop and sees no terminal: the last line
    // that the failed demo wrote to its standard error, in a message box over the window, until
    // it is closed or SIGINT or SIGTERM ends it. Does nothing unless demo_failed(), or once such
    // a signal has come. Returns the signal that has come, or 0.
    int show_failure();

private:
    struct Shared;
    struct Window;
    static void audio_callback(void* userdata, unsigned char* stream, int length);
    void window_loop();
    void handle_event(const ::SDL_Event& event);
    void toggle_pause();
    void save_screenshot();
    void draw();
    void draw_in_software();

    LiveOptions options_;
    std::ostream& messages_;
    LastLine errors_buffer_{messages_};
    std::ostream errors_{&errors_buffer_};
    bool demo_failed_ = false;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<Window> window_;
    pc::PcInput* input_ = nullptr;
    std::function<std::string(const pc::PcInput&)> title_;
    std::unique_ptr<WindowRecorder> recorder_;  // on the machine's thread
};

}  // namespace pelomar::host
