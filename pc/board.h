#pragma once

// The board: the chips of the emulated PC wired to each other, to the clock and to the machine
// interface. Pc's machine calls delegate to it. Its work lies in one file per job:
//   board.cpp             power-on, the clock's events, memory
//   board_ports.cpp       port reads and writes: the decode, the timer's and the parallel
//                         ports' writes, the input status and the waits that poll it
//   board_interrupts.cpp  a call's entry, the delivery of interrupts (the usual timer interrupt
//                         as its fast case), idling and waiting in the BIOS
// and the machine operations' fast paths, which reach the board's parts directly, in
// pc_fast_paths.cpp (listed with their slow twins in pc_fast_paths.h).

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/bus.h"
#include "pc/cpu.h"
#include "pc/dos_files.h"
#include "pc/frame.h"
#include "pc/hard_disk.h"
#include "pc/isa_bus.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/parallel_port.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/port_decode.h"
#include "pc/scheduler.h"
#include "pc/sound/synth.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "pc/vga_scanout.h"

namespace pelomar::pc {

struct Board final : Bus, Scheduler::Events {
    Board(Pc& owner_pc, PcConfig cfg, PcSinks s);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // --- Bus: the firmware's own accesses; no interrupt is delivered in between.
    void out8(std::uint16_t port, std::uint8_t value) override { io_write(port, value); }

    std::uint8_t in8(std::uint16_t port) override { return io_read(port); }

    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override {
        return memory_read(Memory::linear(segment, offset));
    }

    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override {
        memory_write(Memory::linear(segment, offset), value);
    }
    Vga& vga() override;

    // --- The clock's events and memory (board.cpp).
    void image_done(std::uint32_t period) override;
    void retrace_begins() override;
    void key_code_due() override;
    void timer0_rises() override;
    void schedule_timer0_after_rise() {
        set_timer0_rise(pit.channel(0).rise_after_rise(timer0_rise));
    }
    void schedule_timer0() { set_timer0_rise(pit.channel(0).next_rise(scheduler.ticks())); }
    void set_timer0_rise(std::optional<std::uint64_t> rise) {
        if (rise) {
            timer0_rise = *rise;
            scheduler.set_timer0_time(timer_ticks_to_time(*rise));
        } else {
            scheduler.set_timer0_time(never);
        }
    }
    void receive_key_code();
    void send_key_code(Keyboard::Code code);
    [[noreturn]] void power_off();
    void hand_out_sound();
    void memory_write(std::uint32_t linear, std::uint8_t value);
    std::uint16_t quiet_video_writes(std::uint32_t linear, std::uint16_t count) const;
    void set_key_character(std::uint8_t scan_code, std::uint8_t character);
    void follow_silent_route();

    // --- Ports (board_ports.cpp).
    void io_write(std::uint16_t port, std::uint8_t value);
    void timer_write(std::uint16_t port, std::uint8_t value);
    void lpt_write(int i, std::uint16_t port, std::uint8_t value);
    void lpt_data_write(int i, std::uint8_t value);
    std::uint8_t io_read(std::uint16_t port);
    std::uint8_t read_input_status();
    std::uint8_t answer_input_status(bool& spinning);
    void poll_input_status_until(bool retrace);
    [[gnu::noinline]] void io_write_entering(std::uint16_t port, std::uint8_t value);
    [[gnu::noinline]] void reload_timer2_write_by_write(std::uint16_t count);

    // --- Entry and interrupts (board_interrupts.cpp).
    [[gnu::noinline]] void enter_slowly();
    // Takes the interrupts that the controller delivers, one after another, while the
    // processor takes them. Nearly always nothing is deliverable, so that is asked first.
    void deliver_interrupts() {
        while (pic.has_deliverable() && cpu.interruptible()) {
            const std::uint8_t vector = pic.acknowledge();
            pic_changed();
            cpu.take_interrupt(vector, owner);
        }
    }
    bool take_timer_interrupt_directly(Time limit);
    void idle_until(Time t);
    [[gnu::noinline]] std::uint8_t read_byte_entering(std::uint16_t segment, std::uint16_t offset);
    void wait_in_bios(Time duration);

    // --- Small and hot: kept here, where every caller sees them.
    // The scan-out draws the lines begun by now, before anything changes the picture.
    void draw_to_now() {
        scanout.draw_lines_until(scheduler.now(), vga_card, *frame, sinks.frames);
    }

    // Which parallel port's data register `port` is, by the decode: 0 or 1; −1 for none.
    int lpt_data_register(std::uint16_t port) const {
        if (port != 0) {
            for (int i = 0; i < 2; ++i) {
                if (port == lpt_data_ports[i]) {
                    return i;
                }
            }
        }
        return -1;
    }

    static SoundRoute lpt_route(int i) { return i == 0 ? SoundRoute::lpt1 : SoundRoute::lpt2; }

    std::uint8_t memory_read(std::uint32_t linear) {
        return Vga::in_window(linear) ? vga_card.cpu_read(linear) : memory.read(linear);
    }

    // A machine call of the main flow first takes the interrupts that are due. Nearly every
    // call finds the machine on and no interrupt waiting: that takes one test of a flag kept
    // current, and the rest is out of line, so that the caller's fast path stays short.
    void enter() {
        if (must_stop_on_entry()) [[unlikely]] {
            enter_slowly();
        }
    }

    // Whether a call has work to do on entry: the machine is off, or the controller delivers
    // an interrupt. Kept as the machine interface's direct reads being withdrawn, since a
    // read of conventional memory has nothing else to do: one flag serves both.
    bool must_stop_on_entry() const {
        assert(owner.must_stop_on_entry() == (powered_off || pic.has_deliverable()));
        return owner.must_stop_on_entry();
    }

    // Follows every change to the interrupt controller.
    void pic_changed() { set_stop_on_entry(powered_off || pic.has_deliverable()); }

    void set_stop_on_entry(bool stop) { owner.offer_direct_reads(stop ? nullptr : memory.bytes()); }

    // What out8 and in8 do before an access reaches its device: the entry check and the bus
    // cycle. The machine operations' fast paths then call the device's handler themselves, since
    // their ports' owners are known (20h the interrupt controller, 42h and 43h the timer, a
    // parallel port's data register as the decode gives it, 3DAh the input status): the same
    // effect as out8 or in8, without the decode. A port trace sees every write through out8.
    [[gnu::always_inline]] void begin_known_port_access() {
        enter();
        bus_cycle();
    }

    // A port access takes its bus cycle before the device answers.
    void bus_cycle() { scheduler.advance_by(isa_bus::port_cost); }

    Pc& owner;
    PcConfig config;
    PcSinks sinks;
    std::unique_ptr<SoundSynth> sound;  // only when someone listens
    Memory memory;
    Vga vga_card;
    VgaScanout scanout;
    std::unique_ptr<Frame> frame;
    Pit pit;
    Pic pic;
    Keyboard keyboard;
    std::array<ParallelPort, 2> lpt;
    Speaker speaker;
    PortDecode ports;
    DosFiles files;
    HardDisk disk;
    Cpu cpu;
    Scheduler scheduler;
    std::vector<std::uint8_t> read_buffer;
    bool powered_off = false;
    bool powering_on = false;
    std::uint32_t retraces = 0;
    std::optional<std::uint8_t> pending_scan_code;  // DOS 07h: after the 0 of an extended key
    int last_input_status = -1;                     // the previous answer of port 3DAh
    std::uint64_t timer0_rise = 0;  // the tick of channel 0's next rise, while one is coming
    // The data register of each parallel port, where the decode gives that port its base
    // address and write_lpt_data may write it directly; 0 where it is absent, another device
    // has the address, or a port trace is to see every write through out8.
    std::array<std::uint16_t, 2> lpt_data_ports{};
    // What the hardware shows of the run (PcInput's last_opened_file and sound_route).
    std::string last_opened_file;
    SoundRoute sound_route = SoundRoute::none;
    bool program_timer_at_frame_end = false;  // a program's routine had the timer interrupt
};

}  // namespace pelomar::pc
