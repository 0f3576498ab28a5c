#include "host/live.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/child_process.h"
#include "host/pacer.h"
#include "host/picture_scaler.h"
#include "host/png_writer.h"
#include "host/quiet_alsa.h"
#include "host/stop_signals.h"
#include "host/window_recorder.h"
#include "host/x11_title.h"
#include "pc/frame.h"

namespace pelomar::host {

namespace {

double host_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The key-script name of the PC key for an SDL key; empty for a key that has none.
std::string pc_key_name(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return "esc";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_SPACE:
            return "space";
        case SDLK_TAB:
            return "tab";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_MINUS:
            return "minus";
        case SDLK_EQUALS:
            return "equals";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_HOME:
            return "home";
        case SDLK_END:
            return "end";
        case SDLK_PAGEUP:
            return "pgup";
        case SDLK_PAGEDOWN:
            return "pgdn";
        case SDLK_INSERT:
            return "insert";
        case SDLK_DELETE:
            return "delete";
        case SDLK_F12:
            return "f12";
        default:
            break;
    }
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) {
        return std::string(1, static_cast<char>(key));
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return std::string(1, static_cast<char>('1' + (key - SDLK_KP_1)));
    }
    if (key == SDLK_KP_0) {
        return "0";
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return "f" + std::to_string(1 + (key - SDLK_F1));
    }
    return {};
}

// A frame as the window shows it: 320 × 200 when every row of a 320-pixel mode is scanned
// twice with the same colours (mode 0Dh without a split on an odd line), else 640 × 400.
struct Picture {
    std::uint32_t number = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB

    void take(std::uint32_t n, const pc::Frame& frame) {
        number = n;
        if (double_scanned(frame)) {
            width = 320;
            height = 200;
            pixels.resize(320 * 200);
            for (int y = 0; y < 200; ++y) {
                const pc::Frame::Palette& palette = frame.palettes()[frame.line(2 * y).palette];
                const std::uint8_t* from = frame.pixels(2 * y);
                std::uint32_t* to = &pixels[static_cast<std::size_t>(y) * 320];
                for (int x = 0; x < 320; ++x) {
                    to[x] = palette[from[x]];
                }
            }
            return;
        }
        const pc::Image& image = frame.rgb();
        width = pc::Image::width;
        height = pc::Image::height;
        pixels.assign(image.pixels.begin(), image.pixels.end());
    }

    static bool double_scanned(const pc::Frame& frame) {
        for (int y = 0; y < pc::Frame::lines; y += 2) {
            const pc::Frame::Line& a = frame.line(y);
            const pc::Frame::Line& b = frame.line(y + 1);
            if (a.width != 320 || b.width != 320) {
                return false;
            }
            if (a.palette != b.palette &&
                frame.palettes()[a.palette] != frame.palettes()[b.palette]) {
                return false;
            }
            if (std::memcmp(frame.pixels(y), frame.pixels(y + 1), 320) != 0) {
                return false;
            }
        }
        return true;
    }

    // As --screenshot saves it: 640 × 400, each pixel of a 320-pixel line doubled across.
    pc::Image image() const {
        pc::Image out;
        if (width == pc::Image::width) {
            std::copy(pixels.begin(), pixels.end(), out.pixels.begin());
            return out;
        }
        for (int y = 0; y < pc::Image::height; ++y) {
            for (int x = 0; x < pc::Image::width; ++x) {
                out.pixels[static_cast<std::size_t>(y) * pc::Image::width + x] =
                    pixels[static_cast<std::size_t>(y / 2) * 320 + x / 2];
            }
        }
        return out;
    }
};

// Finished frames waiting to be shown: the machine runs a few frames ahead of the sound
// heard, and the window takes the one that the sound has reached.
constexpr std::size_t pictures_kept = 12;

// Whether the renderer draws with the processor: SDL's software renderer, or OpenGL by a
// software rasterizer (Mesa's llvmpipe or softpipe, as on a virtual X server).
bool draws_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::string_view(info.name).rfind("opengl", 0) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* name = get_string(gl_renderer);
    const std::string_view gl = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    for (const std::string_view rasterizer : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (gl.find(rasterizer) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Whether the machine has a graphics device that OpenGL could draw with (a DRM render node),
// and nobody asked for OpenGL in software.
bool graphics_device_present() {
    if (const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        software != nullptr && *software != '\0' && std::string_view(software) != "0") {
        return false;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Whether a key pressed with these modifiers is one of the window's own: F11 and Alt+Enter
// (full screen), Alt+Pause and Ctrl+P (pause; Ctrl+P for keyboards without Pause, a key that
// the demo never reads: its prompt takes any key but 1 and 2 as the speaker, and this one never
// gets there), Ctrl+F5 (screenshot), Ctrl+Alt+F5 or Ctrl+Shift+F5 (video), Ctrl+F6 (WAV),
// Ctrl+F9 (quit).
bool window_key(SDL_Keycode key, bool alt, bool ctrl) {
    return (key == SDLK_F11 && !alt && !ctrl) ||
           (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) || (alt && key == SDLK_PAUSE) ||
           (ctrl && (key == SDLK_p || key == SDLK_F5 || key == SDLK_F6 || key == SDLK_F9));
}

// The title of the scene and sound as the machine last gave it, and what the window is doing
// with them: holding them still, recording them.
std::string shown_title(const std::string& title, bool paused, bool video, bool wav) {
    std::string shown = title.empty() ? "pelomar" : title;
    if (video || wav) {
        shown += video && wav ? " · recording video and sound"
                 : video      ? " · recording video"
                              : " · recording sound";
    }
    return paused ? shown + " · paused" : shown;
}

// The largest 4:3 rectangle in the middle of an area.
SDL_Rect four_by_three(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    if (w * 3 > h * 4) {
        r.w = h * 4 / 3;
        r.x = (w - r.w) / 2;
    } else {
        r.h = w * 3 / 4;
        r.y = (h - r.h) / 2;
    }
    return r;
}

}  // namespace

// What the machine's thread, the window's thread and the audio callback share, under one lock.
struct LiveFrontEnd::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // the machine's thread waits on it
    Pacer pacer{Pacer::Settings{}};
    std::uint32_t sample_rate = 48'000;
    std::deque<std::int16_t> sound;  // produced, not yet taken by the device
    std::deque<Picture> pictures;
    std::vector<Picture> spare;                      // buffers to reuse
    std::vector<std::pair<std::string, bool>> keys;  // name, down
    std::vector<std::string> messages;               // for the machine's thread to print
    std::string title;
    bool quit = false;
    bool paused = false;
    bool machine_done = false;
    bool toggle_video = false;  // asked from the window, done at the end of the next frame
    bool toggle_wav = false;
    bool recording_video = false;  // as the machine's thread last told
    bool recording_wav = false;
    bool heard_anything = false;    // gaps count only once the sound has begun
    std::uint64_t gaps_before = 0;  // the pacer's gaps when the sound began
    std::exception_ptr failure;
};

struct LiveFrontEnd::Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* native = nullptr;   // 320 × 200
    SDL_Texture* full = nullptr;     // 640 × 400
    SDL_Texture* between = nullptr;  // the whole-pixel enlargement of sharp scaling
    bool software = false;           // no renderer: the picture is scaled into the window here
    std::vector<std::uint32_t> scaled_pixels;  // in software, for a window not of 32 bits
    PictureScaler scaler;
    int between_w = 0, between_h = 0;
    SDL_AudioDeviceID audio = 0;
    bool video_open = false;

    Picture shown;  // the picture on screen
    bool shown_is_native = false;
    bool redraw = true;
    double last_motion = 0.0;
    bool pointer_shown = true;
    std::set<SDL_Keycode> kept_keys;  // pressed as the window's own keys, not yet released
    std::string title;
    // Without a sound device the host's clock stands in for the device's.
    double silent_origin = 0.0;
    std::uint64_t silent_taken = 0;

    ~Window() {
        if (audio != 0) {
            SDL_CloseAudioDevice(audio);
        }
        for (SDL_Texture* t : {between, full, native}) {
            if (t != nullptr) {
                SDL_DestroyTexture(t);
            }
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (video_open) {
            SDL_Quit();
        }
    }
};

LiveFrontEnd::LiveFrontEnd(LiveOptions options, std::ostream& messages)
    : options_(options), messages_(messages), shared_(std::make_unique<Shared>()) {}

LiveFrontEnd::~LiveFrontEnd() = default;

void LiveFrontEnd::audio_callback(void* userdata, unsigned char* stream, int length) {
    auto& s = *static_cast<LiveFrontEnd::Shared*>(userdata);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const auto count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    std::size_t taken = 0;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.paused && !s.machine_done) {
            if (!s.heard_anything && !s.sound.empty()) {
                s.heard_anything = true;
                s.gaps_before = s.pacer.gaps();
            }
            taken = static_cast<std::size_t>(s.pacer.consume(count, host_seconds()));
            std::copy_n(s.sound.begin(), taken, out);
            s.sound.erase(s.sound.begin(), s.sound.begin() + static_cast<long>(taken));
        } else if (s.machine_done) {
            // The end: what is left plays out.
            taken = std::min(count, s.sound.size());
            std::copy_n(s.sound.begin(), taken, out);
            s.sound.erase(s.sound.begin(), s.sound.begin() + static_cast<long>(taken));
        }
    }
    std::fill(out + taken, out + count, std::int16_t{0});
    s.wake.notify_all();
}

LiveFrontEnd::Opened LiveFrontEnd::open(std::uint32_t sample_rate) {
    window_ = std::make_unique<Window>();
    Window& w = *window_;
    shared_->sample_rate = sample_rate;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return {OpenFailure::no_display,
                std::string("cannot open a window (") + SDL_GetError() + "); try --headless"};
    }
    w.video_open = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Without a graphics card OpenGL would be drawn by the processor anyway: then no OpenGL
    // context is made at all, and the picture goes into the window's pixels from here.
    const bool software_only = !graphics_device_present();
    if (software_only) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    w.window = SDL_CreateWindow("pelomar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options_.width, options_.height, flags);
    if (w.window == nullptr) {
        return {OpenFailure::other,
                std::string("cannot open a window (") + SDL_GetError() + "); try --headless"};
    }
    if (!software_only) {
        w.renderer = SDL_CreateRenderer(w.window, -1,
                                        SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    }
    if (software_only) {
        if (SDL_GetWindowSurface(w.window) == nullptr) {
            return {OpenFailure::other,
                    std::string("cannot draw in the window (") + SDL_GetError() + ")"};
        }
        w.software = true;
    } else if (w.renderer == nullptr || draws_in_software(w.renderer)) {
        // No renderer, or OpenGL drawn by the processor (a virtual X server, no graphics
        // card): the picture is scaled here straight into the window's own pixels, which
        // costs a fraction of that. The window is made again, since it was made for OpenGL.
        if (w.renderer != nullptr) {
            SDL_DestroyRenderer(w.renderer);
            w.renderer = nullptr;
        }
        SDL_DestroyWindow(w.window);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w.window = SDL_CreateWindow("pelomar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options_.width, options_.height, flags);
        if (w.window == nullptr || SDL_GetWindowSurface(w.window) == nullptr) {
            return {OpenFailure::other,
                    std::string("cannot draw in the window (") + SDL_GetError() + ")"};
        }
        // The old window's end is no request to quit.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        w.software = true;
    } else {
        w.native = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, 320, 200);
        w.full = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   pc::Image::width, pc::Image::height);
        if (w.native == nullptr || w.full == nullptr) {
            return {OpenFailure::other,
                    std::string("cannot draw in the window (") + SDL_GetError() + ")"};
        }
    }
    w.last_motion = host_seconds();
    if (options_.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        w.pointer_shown = false;
    }

    // The sound. SDL and the sound libraries below it print their own complaints when there
    // is no device; one line of ours says it instead.
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(sample_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = shared_.get();
    SDL_AudioSpec got{};
    std::string audio_error;
    silence_alsa_messages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_error = SDL_GetError();
    } else {
        w.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (w.audio == 0) {
            audio_error = SDL_GetError();
        }
    }
    if (w.audio == 0) {
        messages_ << "pelomar: no sound device (" << audio_error << "); playing silently\n";
    }
    // Enough queued to ride out two of the device's requests and a late wake-up.
    const std::uint32_t target =
        std::max<std::uint32_t>(sample_rate / 20, w.audio != 0 ? 2u * got.samples : 0u);
    shared_->pacer = Pacer({sample_rate, target});
    recorder_ = std::make_unique<WindowRecorder>(options_.video, sample_rate, messages_);
    return {};
}

std::uint64_t LiveFrontEnd::sound_gaps() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->heard_anything ? shared_->pacer.gaps() - shared_->gaps_before : 0;
}

// --- The machine's thread.

void LiveFrontEnd::frame_done(std::uint32_t number, const pc::Frame& frame) {
    Shared& s = *shared_;
    Picture picture;
    bool toggle_video = false;
    bool toggle_wav = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.spare.empty()) {
            picture = std::move(s.spare.back());
            s.spare.pop_back();
        }
        std::swap(toggle_video, s.toggle_video);
        std::swap(toggle_wav, s.toggle_wav);
    }
    // Every frame made goes into the recordings, shown or not.
    if (recorder_) {
        recorder_->frame_done(number, frame, toggle_video, toggle_wav);
    }
    picture.take(number, frame);
    std::string title = title_ ? title_() : std::string();
    std::vector<std::pair<std::string, bool>> keys;
    std::vector<std::string> messages;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.pictures.size() >= pictures_kept) {
            s.spare.push_back(std::move(s.pictures.front()));
            s.pictures.pop_front();
        }
        s.pictures.push_back(std::move(picture));
        s.pacer.frame_done(number, s.pacer.produced_total());
        s.title = std::move(title);
        s.recording_video = recorder_ && recorder_->recording_video();
        s.recording_wav = recorder_ && recorder_->recording_wav();
        // The machine waits while it is ahead of the sound, or paused. A stop signal ends the
        // wait, paused or not, and the run guard then stops the run at this frame's end.
        while (!s.quit && stop_signal() == 0 && (s.paused || !s.pacer.may_run())) {
            s.wake.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (s.quit) {
            throw WindowClosed{};
        }
        keys.swap(s.keys);
        messages.swap(s.messages);
    }
    for (const std::string& m : messages) {
        messages_ << m << '\n';
    }
    if (input_ != nullptr) {
        for (const auto& [name, down] : keys) {
            if (down) {
                input_->key_down(name);
            } else {
                input_->key_up(name);
            }
        }
    }
}

void LiveFrontEnd::sound_block(std::span<const std::int16_t> samples) {
    if (recorder_) {
        recorder_->sound_block(samples);
    }
    Shared& s = *shared_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.sound.insert(s.sound.end(), samples.begin(), samples.end());
    s.pacer.produced(samples.size());
}

// --- The window's thread.

int LiveFrontEnd::run(const std::function<int()>& machine) {
    Shared& s = *shared_;
    int status = 0;
    std::thread worker([&] {
        try {
            status = machine();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.machine_done = true;
        }
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
    if (window_ && window_->audio != 0) {
        SDL_PauseAudioDevice(window_->audio, 0);
    }
    window_->silent_origin = host_seconds();
    try {
        window_loop();
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.quit = true;
        }
        s.wake.notify_all();
        worker.join();
        if (recorder_) {
            recorder_->finish();
        }
        throw;
    }
    worker.join();
    // A recording still running is completed, however the run ended.
    if (recorder_) {
        recorder_->finish();
    }
    bool quit = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        quit = s.quit;
        if (s.failure) {
            std::rethrow_exception(s.failure);
        }
    }
    if (const std::uint64_t gaps = sound_gaps(); gaps != 0) {
        messages_ << "pelomar: the sound ran dry " << gaps << (gaps == 1 ? " time" : " times")
                  << ": the host did not keep up\n";
    }
    if (!quit && window_->audio != 0) {
        // The demo ended by itself: the sound still queued plays out (some 50 ms).
        for (int i = 0; i < 50; ++i) {
            {
                const std::lock_guard<std::mutex> lock(s.mutex);
                if (s.sound.empty()) {
                    break;
                }
            }
            SDL_Delay(5);
        }
        SDL_Delay(30);
    }
    demo_failed_ = !quit && status != 0;
    return quit ? 0 : status;
}

int LiveFrontEnd::show_failure() {
    if (!demo_failed() || stop_signal() != 0) {
        return stop_signal();
    }
    Window& w = *window_;
    if (w.audio != 0) {
        // The sound is over; and its thread is then no longer running when SDL forks.
        SDL_CloseAudioDevice(w.audio);
        w.audio = 0;
    }
    // SDL shows the box from a process of its own and waits for it to end, going on waiting
    // when a signal comes: so a stop asked meanwhile ends that process, and with it the box.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (!closed) {
            if (stop_signal() != 0) {
                for (const pid_t child : own_children()) {
                    kill(child, SIGKILL);
                }
            }
            changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    });
    // Where no box can be shown (an X server without its fonts), the line on standard error
    // stands alone.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "pelomar: the demo failed",
                             errors_buffer_.line().c_str(), w.window);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    changed.notify_all();
    watch.join();
    return stop_signal();
}

void LiveFrontEnd::window_loop() {
    Shared& s = *shared_;
    Window& w = *window_;
    for (;;) {
        SDL_Event event;
        // Wait for an event, or until the next frame is due.
        double wait = 0.010;
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            if (s.machine_done || s.quit) {
                return;
            }
            if (const std::optional<double> due = s.pacer.next_due(host_seconds())) {
                wait = std::clamp(*due - host_seconds(), 0.0, 0.010);
            }
        }
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait * 1000.0 + 0.5)) != 0) {
            handle_event(event);
            while (SDL_PollEvent(&event) != 0) {
                handle_event(event);
            }
        }
        const double now = host_seconds();
        bool fresh = false;
        std::string title;
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            if (w.audio == 0 && !s.paused) {
                // The host's clock as the device: what it would have taken by now.
                const auto due =
                    static_cast<std::uint64_t>((now - w.silent_origin) * s.sample_rate);
                if (due > w.silent_taken) {
                    const std::uint64_t taken = s.pacer.consume(due - w.silent_taken, now);
                    s.sound.erase(s.sound.begin(),
                                  s.sound.begin() + static_cast<long>(std::min<std::uint64_t>(
                                                        taken, s.sound.size())));
                    w.silent_taken = due;
                }
            }
            const std::optional<std::uint32_t> number =
                s.paused ? std::optional<std::uint32_t>() : s.pacer.frame_at(now);
            if (number && (*number != w.shown.number || w.shown.pixels.empty())) {
                for (Picture& p : s.pictures) {
                    if (p.number == *number) {
                        std::swap(w.shown, p);
                        fresh = true;
                        break;
                    }
                }
            }
            title = shown_title(s.title, s.paused, s.recording_video, s.recording_wav);
        }
        s.wake.notify_all();
        if (!title.empty() && title != w.title) {
            w.title = title;
            set_window_title(w.window, title);
        }
        const bool full_screen = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
        const bool pointer = !full_screen && now - w.last_motion < 2.0;
        if (pointer != w.pointer_shown) {
            SDL_ShowCursor(pointer ? SDL_ENABLE : SDL_DISABLE);
            w.pointer_shown = pointer;
        }
        if (fresh && !w.software) {
            w.shown_is_native = w.shown.width == 320;
            SDL_UpdateTexture(w.shown_is_native ? w.native : w.full, nullptr, w.shown.pixels.data(),
                              w.shown.width * static_cast<int>(sizeof(std::uint32_t)));
        }
        if ((fresh || w.redraw) && !w.shown.pixels.empty()) {
            draw();
            w.redraw = false;
        }
    }
}

void LiveFrontEnd::handle_event(const SDL_Event& event) {
    Shared& s = *shared_;
    Window& w = *window_;
    switch (event.type) {
        case SDL_QUIT: {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.quit = true;
            return;
        }
        case SDL_MOUSEMOTION:
            w.last_motion = host_seconds();
            return;
        case SDL_WINDOWEVENT:
            w.redraw = true;
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            break;
        default:
            return;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    const Uint16 mod = event.key.keysym.mod;
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // The window's own keys never reach the demo: each acts once as it goes down, and its
    // release is the window's too, even after the Alt or Ctrl that made it so has come up.
    // Any other release goes to the PC, whatever is held with it now.
    if (!down) {
        if (w.kept_keys.erase(key) != 0) {
            return;
        }
    } else if (window_key(key, alt, ctrl)) {
        w.kept_keys.insert(key);
        if (event.key.repeat != 0) {
            return;
        }
        if (key == SDLK_F11 || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            const bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            w.redraw = true;
        } else if (key == SDLK_PAUSE || key == SDLK_p) {
            toggle_pause();
        } else if (key == SDLK_F5 && (alt || (mod & KMOD_SHIFT) != 0)) {
            // Ctrl+Alt+F5 as in DOSBox; Ctrl+Shift+F5 where the system takes Ctrl+Alt+F5 to
            // switch consoles, as X servers and Wayland compositors may.
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.toggle_video = !s.toggle_video;
        } else if (key == SDLK_F5) {
            save_screenshot();
        } else if (key == SDLK_F6) {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.toggle_wav = !s.toggle_wav;
        } else if (key == SDLK_F9) {
            const std::lock_guard<std::mutex> lock(s.mutex);
            s.quit = true;
        }
        return;
    }
    if (event.key.repeat != 0) {
        return;  // the PC's keyboard repeats by itself only through the BIOS; none here
    }
    const std::string name = pc_key_name(key);
    if (!name.empty()) {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.keys.emplace_back(name, down);
    }
}

// Picture and sound stop together: the machine waits, the device plays silence and the
// sound heard stands still, so both go on where they stopped.
void LiveFrontEnd::toggle_pause() {
    Shared& s = *shared_;
    Window& w = *window_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.paused = !s.paused;
    if (!s.paused && w.audio == 0) {
        // The stand-in device's clock starts again from now.
        w.silent_origin = host_seconds() - static_cast<double>(w.silent_taken) / s.sample_rate;
    }
    if (!s.paused) {
        s.pacer.resume(host_seconds());
    }
}

void LiveFrontEnd::save_screenshot() {
    Window& w = *window_;
    if (w.shown.pixels.empty()) {
        return;
    }
    const std::filesystem::path name = first_free_name("png");
    const std::string error = write_png(name, w.shown.image());
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->messages.push_back(error.empty() ? "pelomar: saved " + name.string()
                                              : "pelomar: " + error);
}

void LiveFrontEnd::draw() {
    Window& w = *window_;
    if (w.software) {
        draw_in_software();
        return;
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    const SDL_Rect area = four_by_three(out_w, out_h);
    SDL_Texture* source = w.shown_is_native ? w.native : w.full;
    const int src_w = w.shown_is_native ? 320 : pc::Image::width;
    const int src_h = w.shown_is_native ? 200 : pc::Image::height;
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    Scale scale = options_.scale;
    const int kx = std::max(1, area.w / src_w);
    const int ky = std::max(1, area.h / src_h);
    if (scale == Scale::sharp && kx * src_w == area.w && ky * src_h == area.h) {
        scale = Scale::nearest;  // whole pixels fill the area exactly
    }
    if (scale == Scale::sharp) {
        if (w.between == nullptr || w.between_w != kx * src_w || w.between_h != ky * src_h) {
            if (w.between != nullptr) {
                SDL_DestroyTexture(w.between);
            }
            w.between_w = kx * src_w;
            w.between_h = ky * src_h;
            w.between = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_TARGET, w.between_w, w.between_h);
        }
        if (w.between != nullptr && SDL_SetRenderTarget(w.renderer, w.between) == 0) {
            SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
            SDL_RenderCopy(w.renderer, source, nullptr, nullptr);
            SDL_SetRenderTarget(w.renderer, nullptr);
            SDL_SetTextureScaleMode(w.between, SDL_ScaleModeLinear);
            SDL_RenderCopy(w.renderer, w.between, nullptr, &area);
            SDL_RenderPresent(w.renderer);
            return;
        }
        scale = Scale::smooth;  // no render targets: bilinear all the way
    }
    SDL_SetTextureScaleMode(source,
                            scale == Scale::nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(w.renderer, source, nullptr, &area);
    SDL_RenderPresent(w.renderer);
}

// The picture scaled here straight into the window's pixels, with black bars around the
// 4:3 area.
void LiveFrontEnd::draw_in_software() {
    Window& w = *window_;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (surface == nullptr) {
        return;
    }
    const SDL_Rect area = four_by_three(surface->w, surface->h);
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    const SDL_Rect bars[] = {{0, 0, surface->w, area.y},
                             {0, area.y + area.h, surface->w, surface->h - area.y - area.h},
                             {0, area.y, area.x, area.h},
                             {area.x + area.w, area.y, surface->w - area.x - area.w, area.h}};
    if (direct) {
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * 4;
        w.scaler.scale(w.shown.pixels.data(), w.shown.width, w.shown.height,
                       reinterpret_cast<std::uint32_t*>(pixels), area.w, area.h, surface->pitch / 4,
                       options_.scale);
    } else {
        w.scaled_pixels.resize(static_cast<std::size_t>(area.w) * area.h);
        w.scaler.scale(w.shown.pixels.data(), w.shown.width, w.shown.height, w.scaled_pixels.data(),
                       area.w, area.h, area.w, options_.scale);
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGB888, w.scaled_pixels.data(),
                          area.w * 4, surface->format->format, pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (w.redraw) {
        for (const SDL_Rect& bar : bars) {
            if (bar.w > 0 && bar.h > 0) {
                SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
            }
        }
        SDL_UpdateWindowSurface(w.window);
    } else {
        SDL_UpdateWindowSurfaceRects(w.window, &area, 1);
    }
}

}  // namespace pelomar::host
