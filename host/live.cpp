#include "host/live.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/child_process.h"
#include "host/free_name.h"
#include "host/live_keys.h"
#include "host/live_picture.h"
#include "host/live_window.h"
#include "host/pacer.h"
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

// Finished frames waiting to be shown: the machine runs a few frames ahead of the sound
// heard, and the window takes the one that the sound has reached.
constexpr std::size_t pictures_kept = 12;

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
    std::string title = title_ && input_ != nullptr ? title_(*input_) : std::string();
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
    const std::filesystem::path name = first_free_name("png").path;
    const std::string error = write_png(name, w.shown.image());
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->messages.push_back(error.empty() ? "pelomar: saved " + name.string()
                                              : "pelomar: " + error);
}

}  // namespace pelomar::host
