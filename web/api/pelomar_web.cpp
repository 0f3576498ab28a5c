// The C interface: the demo runs on its own fiber, which hands control back at the end of
// every frame, so that each pelomar_run_frame runs the machine by exactly one frame.

#include "web/api/pelomar_web.h"

#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "driver/run_demo.h"
#include "machine/data_files.h"
#include "machine/machine.h"
#include "pc/frame.h"
#include "pc/key_script.h"
#include "pc/pc.h"
#include "web/api/demo_fiber.h"

namespace {

using namespace pelomar;

constexpr std::uint32_t lowest_rate = 8'000;
constexpr std::uint32_t highest_rate = 384'000;

std::string& create_error() {
    static std::string error;
    return error;
}

}  // namespace

// Receives the machine's frames and sound; a finished frame suspends the demo's fiber, so
// the frame stays untouched until the page asks for the next one.
struct PelomarDemo final : pc::FrameSink, pc::SoundSink {
    explicit PelomarDemo(pc::PcConfig config)
        : machine(std::move(config), sinks()), fiber([this] { run(); }) {}
    PelomarDemo(const PelomarDemo&) = delete;
    PelomarDemo& operator=(const PelomarDemo&) = delete;

    pc::PcSinks sinks() {
        pc::PcSinks s;
        s.frames = this;
        s.sound = this;
        return s;
    }

    void run() {
        try {
            driver::run_demo(machine);
        } catch (const machine::ProgramExit& exit) {
            exit_code = exit.code;
        } catch (const pc::PowerOff&) {
        } catch (const std::exception& e) {
            failure = e.what();
        }
        machine.flush_sound();
        frame = nullptr;
    }

    void frame_done(std::uint32_t number, const pc::Frame& done) override {
        frame_number = number;
        frame = &done;
        rgba_ready = false;
        fiber.yield();
    }

    void sound_block(std::span<const std::int16_t> samples) override {
        sound.insert(sound.end(), samples.begin(), samples.end());
    }

    const std::uint8_t* pixels() {
        if (frame == nullptr) {
            return nullptr;
        }
        if (!rgba_ready) {
            rgba.resize(pc::Image::width * pc::Image::height);
            pc::LineExpander<Rgba> lines([](std::uint32_t rgb) {
                return Rgba{static_cast<std::uint8_t>(rgb >> 16),
                            static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
                            0xFF};
            });
            for (int y = 0; y < pc::Frame::lines; ++y) {
                lines.expand(*frame, y, &rgba[static_cast<std::size_t>(y) * pc::Image::width],
                             pc::Image::width);
            }
            rgba_ready = true;
        }
        return reinterpret_cast<const std::uint8_t*>(rgba.data());
    }

    pc::Pc machine;
    web::DemoFiber fiber;
    const pc::Frame* frame = nullptr;  // the suspended frame; null when none
    std::uint32_t frame_number = 0;
    // The page's pixel: four bytes in memory order.
    struct Rgba {
        std::uint8_t red, green, blue, alpha;
    };
    static_assert(sizeof(Rgba) == 4);
    std::vector<Rgba> rgba;
    bool rgba_ready = false;
    std::vector<std::int16_t> sound;  // made during the last run_frame
    int exit_code = -1;
    std::string failure;
};

extern "C" {

PelomarDemo* pelomar_create(const char* data_dir, const char* key_script, uint32_t sample_rate,
                            uint32_t stop_after_frame) {
    std::string& error = create_error();
    error.clear();
    std::error_code ec;
    if (data_dir == nullptr || !std::filesystem::is_directory(data_dir, ec)) {
        error =
            std::string("data directory ") + (data_dir ? data_dir : "(none)") + " does not exist";
        return nullptr;
    }
    if (sample_rate < lowest_rate || sample_rate > highest_rate) {
        error = "sample rate " + std::to_string(sample_rate) + " Hz lies outside " +
                std::to_string(lowest_rate) + " to " + std::to_string(highest_rate) + " Hz";
        return nullptr;
    }
    pc::KeyScriptResult keys = pc::parse_key_script(key_script ? key_script : "");
    if (!keys.error.empty()) {
        error = keys.error;
        return nullptr;
    }
    pc::PcConfig config;
    config.data_dir = data_dir;
    config.sample_rate = sample_rate;
    config.keys = std::move(keys.events);
    if (stop_after_frame != 0) {
        config.stop_after_frame = stop_after_frame;
    }
    try {
        return new PelomarDemo(std::move(config));
    } catch (const std::exception& e) {
        error = std::string("cannot power on the machine: ") + e.what();
        return nullptr;
    }
}

const char* pelomar_create_error(void) {
    return create_error().c_str();
}

void pelomar_destroy(PelomarDemo* demo) {
    delete demo;
}

void pelomar_run_frame(PelomarDemo* demo) {
    demo->sound.clear();
    demo->frame = nullptr;
    demo->fiber.resume();
}

int pelomar_ended(const PelomarDemo* demo) {
    return demo->fiber.ended() ? 1 : 0;
}

int pelomar_exit_code(const PelomarDemo* demo) {
    return demo->exit_code;
}

const char* pelomar_failure(const PelomarDemo* demo) {
    return demo->failure.c_str();
}

uint32_t pelomar_frame_number(const PelomarDemo* demo) {
    return demo->frame_number;
}

const uint8_t* pelomar_frame_pixels(PelomarDemo* demo) {
    return demo->pixels();
}

const int16_t* pelomar_sound_samples(const PelomarDemo* demo) {
    return demo->sound.data();
}

uint32_t pelomar_sound_count(const PelomarDemo* demo) {
    return static_cast<uint32_t>(demo->sound.size());
}

double pelomar_seconds(const PelomarDemo* demo) {
    return static_cast<double>(demo->machine.now()) /
           static_cast<double>(pc::picoseconds_per_second);
}

int pelomar_scene(const PelomarDemo* demo) {
    return machine::scene_of_data_file(demo->machine.last_opened_file());
}

int pelomar_key_down(PelomarDemo* demo, const char* name) {
    if (demo->fiber.ended() || name == nullptr) {
        return 0;
    }
    return demo->machine.key_down(std::string_view(name)) ? 1 : 0;
}

int pelomar_key_up(PelomarDemo* demo, const char* name) {
    if (demo->fiber.ended() || name == nullptr) {
        return 0;
    }
    return demo->machine.key_up(std::string_view(name)) ? 1 : 0;
}

}  // extern "C"
