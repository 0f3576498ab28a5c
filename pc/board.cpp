// The board's power-on, the clock's events and memory.

#include "pc/board.h"

#include "machine/hardware.h"

#include <algorithm>
#include <utility>

#include "pc/bios.h"
#include "pc/bios_video.h"

namespace pelomar::pc {

using isa_bus::video_write_cost;

namespace {

std::unique_ptr<SoundSynth> sound_for(const PcConfig& config, const PcSinks& sinks) {
    if (sinks.sound == nullptr || config.sample_rate == 0) {
        return nullptr;
    }
    return std::make_unique<SoundSynth>(config.sample_rate);
}

}  // namespace

// Power-on: the BIOS sets up memory and the display, the vectors point at its routines, the
// keys typed before the program runs wait in its buffer, and the timer starts.
Board::Board(Pc& owner_pc, PcConfig cfg, PcSinks s)
    : owner(owner_pc),
      config(std::move(cfg)),
      sinks(s),
      sound(sound_for(config, sinks)),
      frame(std::make_unique<Frame>()),
      lpt{ParallelPort(config.lpt1), ParallelPort(config.lpt2)},
      speaker(pit, sound.get()),
      ports(config.lpt1, config.lpt2),
      files(config.data_dir),
      scheduler(*this) {
    bios::power_on(memory, config.lpt1, config.lpt2);
    powering_on = true;
    bios::power_on_video(*this);
    powering_on = false;
    cpu.set_vector(machine::timer_interrupt_vector, bios::timer_interrupt);
    cpu.set_vector(machine::keyboard_interrupt_vector, bios::keyboard_interrupt);
    for (int v = machine::keyboard_interrupt_vector + 1; v <= machine::last_hardware_vector; ++v) {
        cpu.set_vector(static_cast<std::uint8_t>(v), bios::unused_interrupt);
    }
    for (const KeyEvent& key : config.keys) {
        if (key.frame == 0) {
            set_key_character(key.scan_code, key.ascii);
            bios::put_key(memory,
                          static_cast<std::uint16_t>((key.scan_code & 0x7F) << 8 | key.ascii));
        }
    }
    keyboard.schedule(config.keys);
    schedule_timer0();
    for (int i = 0; i < 2; ++i) {
        const std::uint16_t base = lpt[i].base();
        const PortOwner lpt_owner = i == 0 ? PortOwner::lpt1 : PortOwner::lpt2;
        lpt_data_ports[i] =
            base != 0 && sinks.trace == nullptr && ports.owner(base, PortAccess::write) == lpt_owner
                ? base
                : 0;
    }
    pic_changed();
}

Vga& Board::vga() {
    if (!powering_on) {
        draw_to_now();
    }
    return vga_card;
}

void Board::image_done(std::uint32_t period) {
    draw_to_now();
    hand_out_sound();
    follow_silent_route();
    if (sinks.frames != nullptr) {
        if (scanout.drawing()) {
            sinks.frames->frame_done(period, *frame);
        }
        sinks.frames->frame_ended(period);
    }
}

// A program that takes the timer interrupt plays at every interrupt. When nothing has sounded
// by the end of a whole frame under its routine, it plays to a device that is not there. The
// routine is new by the first frame end; the second is a frame later.
void Board::follow_silent_route() {
    const bool program_timer = cpu.vector(machine::timer_interrupt_vector) != bios::timer_interrupt;
    if (program_timer && program_timer_at_frame_end && sound_route == SoundRoute::none) {
        sound_route = SoundRoute::silent;
    }
    program_timer_at_frame_end = program_timer;
}

// Frame number retraces + 1 begins.
void Board::retrace_begins() {
    if (config.stop_after_frame && retraces == *config.stop_after_frame) {
        power_off();
    }
    ++retraces;
    scanout.latch_start_address(vga_card.crtc().start_address());
    keyboard.frame_begins(retraces, scheduler.now());
    receive_key_code();
}

void Board::key_code_due() {
    receive_key_code();
}

// The channel has not been written since this rise was scheduled (a write schedules it
// again), so the next rise follows from this one.
void Board::timer0_rises() {
    pic.request(0);
    pic_changed();
    schedule_timer0_after_rise();
}

// A code that the keyboard sent has reached port 60h if its time has come.
void Board::receive_key_code() {
    if (const std::optional<Keyboard::Code> c = keyboard.receive(scheduler.now())) {
        if ((c->code & machine::break_bit) == 0) {
            set_key_character(c->code, c->character);
        }
        pic.request(1);
        pic_changed();
    }
    scheduler.set_key_time(keyboard.next_arrival());
}

// A live key's code sets off now; one whose time has come reaches port 60h at once.
void Board::send_key_code(Keyboard::Code code) {
    keyboard.send(code, scheduler.now());
    receive_key_code();
}

void Board::power_off() {
    powered_off = true;
    set_stop_on_entry(true);
    hand_out_sound();
    throw PowerOff{};
}

// Gives the sink the sound up to now, once the speaker has reported its changes.
void Board::hand_out_sound() {
    if (sound) {
        speaker.report_changes_until(scheduler.now());
        sound->advance_to(scheduler.now(), *sinks.sound);
    }
}

void Board::memory_write(std::uint32_t linear, std::uint8_t value) {
    if (Vga::in_window(linear)) {
        scheduler.advance_by(video_write_cost);
        if (scanout.behind(scheduler.now())) {
            draw_to_now();
        }
        vga_card.cpu_write(linear, value);
    } else {
        memory.write(linear, value);
    }
}

// How many of `count` plain video-memory writes from `linear` on can be made at once:
// within the segment and the planar window, each ending before the clock's next event and
// before the next scan line begins. 0 when the next write must go the usual way.
std::uint16_t Board::quiet_video_writes(std::uint32_t linear, std::uint16_t count) const {
    if (!vga_card.writes_directly(linear)) {
        return 0;
    }
    const Time now = scheduler.now();
    const Time limit = std::min(scheduler.next_event(), scanout.next_line_time());
    if (limit <= now + video_write_cost) {
        return 0;
    }
    const std::uint64_t in_time = (limit - now - 1) / video_write_cost;
    const std::uint64_t in_segment = 0x10000 - (linear & 0xFFFF);
    const std::uint64_t in_window = machine::mono_text_window_start - linear;
    return static_cast<std::uint16_t>(
        std::min({in_time, in_segment, in_window, static_cast<std::uint64_t>(count)}));
}

void Board::set_key_character(std::uint8_t scan_code, std::uint8_t character) {
    memory.write_byte(bios::rom_segment,
                      static_cast<std::uint16_t>(bios::key_character_table + (scan_code & 0x7F)),
                      character);
}

}  // namespace pelomar::pc
