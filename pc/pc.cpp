#include "pc/pc.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <ostream>

#include "pc/bios.h"
#include "pc/bios_video.h"
#include "pc/bus.h"
#include "pc/cpu.h"
#include "pc/dos_files.h"
#include "pc/hard_disk.h"
#include "pc/isa_bus.h"
#include "pc/key_script.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/parallel_port.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/port_decode.h"
#include "pc/scheduler.h"
#include "pc/sound/synth.h"
#include "pc/speaker.h"
#include "pc/text_screen.h"
#include "pc/vga.h"
#include "pc/vga_scanout.h"
#include "pc/vga_timing.h"

namespace pelomar::pc {

namespace {

using isa_bus::port_cost;
using isa_bus::video_write_cost;

std::unique_ptr<SoundSynth> sound_for(const PcConfig& config, const PcSinks& sinks) {
    if (sinks.sound == nullptr || config.sample_rate == 0) {
        return nullptr;
    }
    return std::make_unique<SoundSynth>(config.sample_rate);
}

}  // namespace

// The board: the chips, wired to each other, to the clock and to the machine interface.
struct Pc::Impl final : Bus, Scheduler::Events {
    Impl(Pc& owner_pc, PcConfig cfg, PcSinks s)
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
        cpu.set_vector(0x08, bios::timer_interrupt);
        cpu.set_vector(0x09, bios::keyboard_interrupt);
        for (int v = 0x0A; v <= 0x0F; ++v) {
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
            const PortOwner owner = i == 0 ? PortOwner::lpt1 : PortOwner::lpt2;
            lpt_data_ports[i] =
                base != 0 && sinks.trace == nullptr && ports.owner(base, PortAccess::write) == owner
                    ? base
                    : 0;
        }
        pic_changed();
    }

    // --- Bus: the firmware's own accesses; no interrupt is delivered in between.
    void out8(std::uint16_t port, std::uint8_t value) override { io_write(port, value); }
    std::uint8_t in8(std::uint16_t port) override { return io_read(port); }
    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) override {
        return memory_read(Memory::linear(segment, offset));
    }
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override {
        memory_write(Memory::linear(segment, offset), value);
    }
    Vga& vga() override {
        if (!powering_on) {
            catch_up();
        }
        return vga_card;
    }

    // --- The clock's events.
    void image_done(std::uint32_t period) override {
        catch_up();
        hand_out_sound();
        if (sinks.frames != nullptr) {
            if (scanout.drawing()) {
                sinks.frames->frame_done(period, *frame);
            }
            sinks.frames->frame_ended(period);
        }
    }

    // Frame number retraces + 1 begins.
    void retrace_begins() override {
        if (config.stop_after_frame && retraces == *config.stop_after_frame) {
            power_off();
        }
        ++retraces;
        scanout.latch_start_address(vga_card.crtc().start_address());
        keyboard.frame_begins(retraces, scheduler.now());
        receive_key_code();
    }

    void key_code_due() override { receive_key_code(); }

    // The channel has not been written since this rise was scheduled (a write schedules it
    // again), so the next rise follows from this one.
    void timer0_rises() override {
        pic.request(0);
        pic_changed();
        schedule_timer0_after_rise();
    }
    void schedule_timer0_after_rise() {
        set_timer0_rise(pit.channel(0).rise_after_rise(timer0_rise));
    }

    // The usual timer interrupt, made short. A main flow that waits (spinning on a port, or
    // idle) runs the clock on to `limit` and then takes the interrupts due, with nothing in
    // between. When the clock's next event is a rise of channel 0 no later than `limit`, and
    // the controller would deliver its request at once to a processor that takes it, that
    // sequence is: the clock at the rise, the rise's event, and the interrupt taken. This
    // does exactly that without the event loop, the entry and the controller's updates in
    // between, and returns true; otherwise it changes nothing and returns false. The caller
    // goes on as after the interrupts taken: a further one is taken at the next entry or
    // delivery, as ever. The clock's test comes first, since it is the one that fails in the
    // usual call after an interrupt, when the next rise lies beyond the limit. The entry's
    // flag needs no test: the callers run only while the machine is on (switching off throws
    // out of them), and a request taken at once means that nothing else is deliverable.
    bool take_timer_interrupt_directly(Time limit) {
        assert(!powered_off);
        if (!scheduler.timer0_rises_first_by(limit) || !cpu.interruptible() ||
            !pic.takes_request_at_once(0)) {
            return false;
        }
        scheduler.advance_to_timer0_rise(limit);
        schedule_timer0_after_rise();
        cpu.take_interrupt(pic.take_request_at_once(0), owner);
        return true;
    }

    // The main flow idles until t, taking the interrupts due as they come: the usual timer
    // interrupt directly, any other through the controller. Once nothing is deliverable and
    // the clock's next event lies beyond t, the clock moves to t and nothing else can happen
    // on the way, so the call ends there. A direct take needs nothing else deliverable, so
    // trying it first takes the same interrupts in the same order as delivering first.
    void idle_until(Time t) {
        for (;;) {
            if (take_timer_interrupt_directly(t)) {
                continue;
            }
            deliver_interrupts();
            if (scheduler.now() >= t) {
                return;
            }
            const Time next = scheduler.next_event();
            if (t < next) {
                scheduler.advance_to(t);
                return;
            }
            scheduler.advance_to(next);
        }
    }

    // A code that the keyboard sent has reached port 60h if its time has come.
    void receive_key_code() {
        if (const std::optional<Keyboard::Code> c = keyboard.receive(scheduler.now())) {
            if ((c->code & 0x80) == 0) {
                set_key_character(c->code, c->character);
            }
            pic.request(1);
            pic_changed();
        }
        scheduler.set_key_time(keyboard.next_arrival());
    }

    // A live key's code sets off now; one whose time has come reaches port 60h at once.
    void send_key_code(Keyboard::Code code) {
        keyboard.send(code, scheduler.now());
        receive_key_code();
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

    [[noreturn]] void power_off() {
        powered_off = true;
        set_stop_on_entry(true);
        hand_out_sound();
        throw PowerOff{};
    }

    // Gives the sink the sound up to now, once the speaker has reported its changes.
    void hand_out_sound() {
        if (sound) {
            speaker.catch_up(scheduler.now());
            sound->advance_to(scheduler.now(), *sinks.sound);
        }
    }

    void catch_up() { scanout.catch_up(scheduler.now(), vga_card, *frame, sinks.frames); }

    // --- Ports.
    void io_write(std::uint16_t port, std::uint8_t value) {
        bus_cycle();
        if (sinks.trace != nullptr) {
            sinks.trace->port_write(retraces, scheduler.ticks(), port, value);
        }
        switch (ports.owner(port, PortAccess::write)) {
            case PortOwner::vga:
                catch_up();
                vga_card.write_port(port, value);
                return;
            case PortOwner::pic_command:
                pic.write_command(value);
                pic_changed();
                return;
            case PortOwner::pic_data:
                pic.write_data(value);
                pic_changed();
                return;
            case PortOwner::timer:
                timer_write(port, value);
                return;
            case PortOwner::speaker:
                speaker.write_control(value, scheduler.now(), scheduler.ticks());
                return;
            case PortOwner::lpt1:
                lpt_write(0, port, value);
                return;
            case PortOwner::lpt2:
                lpt_write(1, port, value);
                return;
            default:
                return;
        }
    }

    // A control word raises channel 0's output at once in modes 2 and 3; a rise from low is
    // an edge like any other and requests the timer interrupt. Only the channel written is
    // worked out again: channel 0 for the interrupt, channel 2 for the speaker.
    void timer_write(std::uint16_t port, std::uint8_t value) {
        const std::uint64_t tick = scheduler.ticks();
        const int channel = port == 0x43 ? value >> 6 : (port - 0x40) % 3;
        if (channel == 3) {
            pit.write_port(port, value, tick);  // read-back: changes no channel
            return;
        }
        const bool out0_before = channel == 0 && pit.channel(0).output(tick);
        if (channel == 2) {
            speaker.catch_up(scheduler.now());
        }
        const bool changed = pit.write_port(port, value, tick);
        if (!changed) {
            return;  // the speaker and the timer interrupt stay as they were scheduled
        }
        if (channel == 0) {
            if (!out0_before && pit.channel(0).output(tick)) {
                pic.request(0);
                pic_changed();
            }
            schedule_timer0();
        } else if (channel == 2) {
            speaker.update(scheduler.now(), tick);
        }
    }

    void lpt_write(int i, std::uint16_t port, std::uint8_t value) {
        const int reg = lpt[i].register_of(port);
        if (reg == 0) {
            lpt_data_write(i, value);
        } else {
            lpt[i].write(reg, value);
        }
    }
    // The data register of a parallel port is its DAC's level.
    void lpt_data_write(int i, std::uint8_t value) {
        lpt[i].write(0, value);
        if (sound) {
            // A level far ahead of the samples taken makes the synthesis emit samples, so
            // the speaker's changes before it go first.
            speaker.catch_up(scheduler.now());
            sound->dac_level(scheduler.now(), i, value);
        }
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

    std::uint8_t io_read(std::uint16_t port) {
        bus_cycle();
        switch (ports.owner(port, PortAccess::read)) {
            case PortOwner::vga_input_status:
                return read_input_status();
            case PortOwner::vga:
                return vga_card.read_port(port);
            case PortOwner::pic_command:
                return pic.read_command();
            case PortOwner::pic_data:
                return pic.read_data();
            case PortOwner::timer:
                return pit.read_port(port, scheduler.ticks());
            case PortOwner::keyboard_data:
                return keyboard.data();
            case PortOwner::keyboard_status:
                return 0x1C;  // keyboard controller: self test passed, unlocked, no data
            case PortOwner::speaker:
                return speaker.read_control();
            case PortOwner::lpt1:
                return lpt[0].read(lpt[0].register_of(port));
            case PortOwner::lpt2:
                return lpt[1].read(lpt[1].register_of(port));
            default:
                return 0xFF;
        }
    }

    // Input status 1, whose bits follow the display timing. A read that gives the same
    // answer as the read before is a program spinning on the port: having answered, it runs
    // the clock on to the next event that a poll can see, unless an interrupt is already due.
    // A busy-wait so costs a call or two per event, loses no interrupt, and still returns
    // within one port access of the change it waits for.
    std::uint8_t read_input_status() {
        bool spinning = false;
        const std::uint8_t status = answer_input_status(spinning);
        if (spinning) {
            scheduler.advance_to(scheduler.next_event_seen_by_a_poll());
        }
        return status;
    }
    // The read's answer; `spinning` when the clock is then to run on.
    std::uint8_t answer_input_status(bool& spinning) {
        const std::uint8_t status = scheduler.input_status();
        vga_card.read_input_status();
        const bool repeated = status == last_input_status;
        last_input_status = status;
        // An interrupt that this read's own cost made due is taken at the next call first.
        const bool interrupt_due = cpu.interruptible() && pic.has_deliverable();
        spinning = repeated && !interrupt_due;
        return status;
    }
    // Reads input status, with each read's entry and bus cycle, until bit 3 (vertical
    // retrace) reads `retrace`. A spinning read that does not end the loop runs the clock to
    // the next event that a poll can see, and the next read's entry takes the interrupts then
    // due: nearly always a rise of timer channel 0 and its interrupt, taken directly.
    void poll_input_status_until(bool retrace) {
        for (;;) {
            begin_known_port_access();
            bool spinning = false;
            const std::uint8_t status = answer_input_status(spinning);
            const bool done = ((status & 0x08) != 0) == retrace;
            if (spinning &&
                (done || !take_timer_interrupt_directly(scheduler.next_event_seen_by_a_poll()))) {
                scheduler.advance_to(scheduler.next_event_seen_by_a_poll());
            }
            if (done) {
                return;
            }
        }
    }

    // --- Memory.
    std::uint8_t memory_read(std::uint32_t linear) {
        return Vga::in_window(linear) ? vga_card.cpu_read(linear) : memory.read(linear);
    }
    void memory_write(std::uint32_t linear, std::uint8_t value) {
        if (Vga::in_window(linear)) {
            scheduler.advance_by(video_write_cost);
            if (scanout.behind(scheduler.now())) {
                catch_up();
            }
            vga_card.cpu_write(linear, value);
        } else {
            memory.write(linear, value);
        }
    }

    // How many of `count` plain video-memory writes from `linear` on can be made at once:
    // within the segment and the planar window, each ending before the clock's next event and
    // before the next scan line begins. 0 when the next write must go the usual way.
    std::uint16_t quiet_video_writes(std::uint32_t linear, std::uint16_t count) const {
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
        const std::uint64_t in_window = 0xB0000 - linear;
        return static_cast<std::uint16_t>(
            std::min({in_time, in_segment, in_window, static_cast<std::uint64_t>(count)}));
    }

    void set_key_character(std::uint8_t scan_code, std::uint8_t character) {
        memory.write_byte(
            bios::rom_segment,
            static_cast<std::uint16_t>(bios::key_character_table + (scan_code & 0x7F)), character);
    }

    // --- A machine call of the main flow first takes the interrupts that are due. Nearly
    // every call finds the machine on and no interrupt waiting: that takes one test of a flag
    // kept current, and the rest is out of line, so that the caller's fast path stays short.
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
    [[gnu::noinline]] void enter_slowly() {
        if (powered_off) {
            throw PowerOff{};
        }
        if (cpu.interruptible()) {
            deliver_interrupts();
        }
    }

    // Takes the interrupts that the controller delivers, one after another, while the
    // processor takes them. Nearly always nothing is deliverable, so that is asked first.
    void deliver_interrupts() {
        while (pic.has_deliverable() && cpu.interruptible()) {
            const std::uint8_t vector = pic.acknowledge();
            pic_changed();
            cpu.take_interrupt(vector, owner);
        }
    }

    // What out8 and in8 do before an access reaches its device: the entry check and the bus
    // cycle. The machine operations below then call the device's handler themselves, since
    // their ports' owners are known (20h the interrupt controller, 42h and 43h the timer, a
    // parallel port's data register as the decode gives it, 3DAh the input status): the same
    // effect as out8 or in8, without the decode. A port trace sees every write through out8.
    [[gnu::always_inline]] void begin_known_port_access() {
        enter();
        bus_cycle();
    }

    // A port access takes its bus cycle before the device answers.
    void bus_cycle() { scheduler.advance_by(port_cost); }

    [[gnu::noinline]] void io_write_entering(std::uint16_t port, std::uint8_t value) {
        enter_slowly();
        io_write(port, value);
    }
    [[gnu::noinline]] std::uint8_t read_byte_entering(std::uint16_t segment, std::uint16_t offset) {
        enter_slowly();
        return memory_read(Memory::linear(segment, offset));
    }

    // Pc::set_timer2_count's three writes one after another, each with its entry and bus
    // cycle. Out of line, so that the usual reload keeps few registers.
    [[gnu::noinline]] void reload_timer2_write_by_write(std::uint16_t count) {
        PitChannel& timer2 = pit.channel(2);
        begin_known_port_access();
        speaker.timer_stops(scheduler.now());
        timer2.control(3, 0);  // 43h ← B0h: channel 2, low then high byte, mode 0
        begin_known_port_access();
        timer2.write_mode0_low_byte(static_cast<std::uint8_t>(count & 0xFF));
        begin_known_port_access();
        const std::uint64_t tick = scheduler.ticks();
        speaker.count_started(
            timer2.write_mode0_high_byte(static_cast<std::uint8_t>(count >> 8), tick));
    }

    // The main flow waits in a BIOS service (the disk) for `duration`, with interrupts
    // enabled as the BIOS leaves them while it waits: they are taken as they come.
    void wait_in_bios(Time duration) {
        const Time end = scheduler.now() + duration;
        while (scheduler.now() < end) {
            deliver_interrupts();
            scheduler.advance_to(std::min(scheduler.next_event(), end));
        }
    }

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
};

Pc::Pc(PcConfig config, PcSinks sinks)
    : impl_(std::make_unique<Impl>(*this, std::move(config), sinks)) {}

Pc::~Pc() = default;

// Like read_byte, the player's many port writes make no call before the write itself.
void Pc::out8(std::uint16_t port, std::uint8_t value) {
    Impl& s = *impl_;
    if (must_stop_on_entry()) [[unlikely]] {
        s.io_write_entering(port, value);
        return;
    }
    s.io_write(port, value);
}

std::uint8_t Pc::in8(std::uint16_t port) {
    impl_->enter();
    return impl_->io_read(port);
}

static_assert(Vga::window_start == machine::video_window_start);

// Reads that the machine interface does not make itself: from the video window up, and any
// read while a call has work to do on entry. The entry's work goes with the rest of the read
// to a function out of line.
std::uint8_t Pc::read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) {
    Impl& s = *impl_;
    if (must_stop_on_entry()) [[unlikely]] {
        return s.read_byte_entering(segment, offset);
    }
    return s.memory_read(Memory::linear(segment, offset));
}

// The player's speaker reloads channel 2 at every interrupt. Without a trace, its three
// writes reach the timer and the speaker directly, each after its own bus cycle.
void Pc::set_timer2_count(std::uint16_t count) {
    Impl& s = *impl_;
    if (s.sinks.trace != nullptr) {
        Machine::set_timer2_count(count);
        return;
    }
    // The control word stops channel 2 whatever it was doing, so the two bytes after it find
    // the channel in a state known here: the low byte only waits for the high one, and no
    // change of the speaker is pending before the high byte starts the count.
    PitChannel& timer2 = s.pit.channel(2);
    const Time word = s.scheduler.now() + port_cost;
    if (!must_stop_on_entry() && word + 2 * port_cost < s.scheduler.next_event()) [[likely]] {
        // No entry work and no event of the clock in the three bus cycles: then nothing can
        // happen between the writes (no interrupt becomes due, so each write's entry check
        // would find nothing either), and the three cycles, the writes and the tick of the
        // last are taken at once.
        s.scheduler.advance_by(3 * port_cost);
        s.speaker.reload(word, [&] { return timer2.reload_mode0(count, s.scheduler.ticks()); });
        return;
    }
    s.reload_timer2_write_by_write(count);
}

// The DAC player's write at every interrupt. Without a trace, a port that the decode gives to
// a parallel port's data register is written there directly (with a trace, lpt_data_ports
// holds none). The usual write has no entry work, no event of the clock in its bus cycle and
// no change of the speaker to report by its end: it then makes no call but the sound's, and
// holds nothing for the others, which go the general way, out8's, with the same effect.
void Pc::write_lpt_data(std::uint16_t port, std::uint8_t value) {
    Impl& s = *impl_;
    const int lpt = s.lpt_data_register(port);
    const Time done = s.scheduler.now() + port_cost;
    if (lpt < 0 || must_stop_on_entry() || done >= s.scheduler.next_event() ||
        s.speaker.change_due_by(done)) [[unlikely]] {
        Machine::write_lpt_data(port, value);
        return;
    }
    s.scheduler.advance_by(port_cost);
    s.lpt[lpt].write(0, value);
    if (s.sound) {
        s.sound->dac_level(done, lpt, value);
    }
}

// Every timer routine's last call. The usual one has no entry work and no event of the clock
// in its bus cycle: it then makes no call, and the others go the general way, out8's, with
// the same effect. No entry work means the machine is on and nothing was deliverable; an end
// of interrupt can only add a deliverable line, so the entry's flag changes only then.
void Pc::end_of_interrupt() {
    Impl& s = *impl_;
    if (s.sinks.trace != nullptr || must_stop_on_entry() ||
        s.scheduler.now() + port_cost >= s.scheduler.next_event()) [[unlikely]] {
        Machine::end_of_interrupt();
        return;
    }
    s.bus_cycle();
    s.pic.end_of_interrupt();  // 20h ← 20h
    if (s.pic.has_deliverable()) {
        s.pic_changed();
    }
}

// Each poll is in8 from 3DAh, whose reader is fixed: the input status.
void Pc::wait_for_frame() {
    impl_->poll_input_status_until(false);
    impl_->poll_input_status_until(true);
}

void Pc::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    impl_->enter();
    impl_->memory_write(Memory::linear(segment, offset), value);
}

// As many write_byte calls, with the stretches in which they could not differ done at once:
// plain writes to video memory before the next event of the clock and the next scan line.
// No interrupt becomes due and nothing is drawn in such a stretch, so each byte's call would
// only have moved the clock on by its cost and stored the byte.
void Pc::fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                    std::uint16_t count) {
    Impl& s = *impl_;
    while (count > 0) {
        s.enter();
        const std::uint32_t linear = Memory::linear(segment, offset);
        const std::uint16_t run = s.quiet_video_writes(linear, count);
        if (run > 0) {
            s.vga_card.fill_directly(linear, value, run);
            s.scheduler.advance_by(run * video_write_cost);
        } else {
            s.memory_write(linear, value);
        }
        const std::uint16_t done = std::max<std::uint16_t>(run, 1);
        offset = static_cast<std::uint16_t>(offset + done);
        count = static_cast<std::uint16_t>(count - done);
    }
}

void Pc::print_text(std::string_view dollar_terminated) {
    impl_->enter();
    const std::string_view text = dollar_terminated.substr(0, dollar_terminated.find('$'));
    if (impl_->sinks.terminal != nullptr) {
        impl_->sinks.terminal->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    text_screen::write(*impl_, text);
}

void Pc::print_error(std::string_view text) {
    impl_->enter();
    if (impl_->sinks.errors != nullptr) {
        impl_->sinks.errors->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    text_screen::write(*impl_, text);
}

// DOS 07h. While the buffer is empty the BIOS waits with interrupts enabled, so the clock
// runs on, interrupts are delivered and the keyboard's keys arrive.
std::uint8_t Pc::read_key() {
    Impl& s = *impl_;
    s.enter();
    if (s.pending_scan_code) {
        const std::uint8_t code = *s.pending_scan_code;
        s.pending_scan_code.reset();
        return code;
    }
    struct Restore {
        Cpu& cpu;
        bool flag;
        ~Restore() { cpu.set_interrupt_flag(flag); }
    } restore{s.cpu, s.cpu.interrupt_flag()};
    s.cpu.set_interrupt_flag(true);
    for (;;) {
        s.deliver_interrupts();
        if (const std::optional<std::uint16_t> key = bios::take_key(s.memory)) {
            const auto character = static_cast<std::uint8_t>(*key & 0xFF);
            if (character == 0) {
                s.pending_scan_code = static_cast<std::uint8_t>(*key >> 8);
            }
            return character;
        }
        s.scheduler.advance_to(s.scheduler.next_event());
    }
}

machine::FileOpenResult Pc::file_open(std::string_view name) {
    Impl& s = *impl_;
    s.enter();
    const machine::FileOpenResult result = s.files.open(name);
    s.wait_in_bios(s.disk.open());
    return result;
}

std::uint16_t Pc::file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) {
    Impl& s = *impl_;
    s.enter();
    s.read_buffer.resize(count);
    const std::uint32_t position = s.files.position(handle);
    const std::size_t n = s.files.read(handle, s.read_buffer);
    s.wait_in_bios(s.disk.read(handle, position, static_cast<std::uint32_t>(n)));
    for (std::size_t i = 0; i < n; ++i) {
        s.memory_write(Memory::linear(segment, static_cast<std::uint16_t>(offset + i)),
                       s.read_buffer[i]);
    }
    return static_cast<std::uint16_t>(n);
}

std::uint32_t Pc::file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) {
    impl_->enter();
    return impl_->files.seek(handle, method, distance);
}

void Pc::file_close(std::uint16_t handle) {
    impl_->enter();
    impl_->files.close(handle);
}

machine::InterruptRoutine Pc::get_vector(std::uint8_t vector) {
    impl_->enter();
    return impl_->cpu.vector(vector);
}

void Pc::set_vector(std::uint8_t vector, machine::InterruptRoutine routine) {
    impl_->enter();
    impl_->cpu.set_vector(vector, routine);
}

void Pc::terminate(std::uint8_t exit_code) {
    impl_->enter();
    impl_->files.close_all();
    throw machine::ProgramExit{exit_code};
}

std::uint16_t Pc::program_segment() {
    impl_->enter();
    return impl_->config.load_segment;
}

void Pc::set_display_mode(std::uint8_t mode) {
    impl_->enter();
    bios::set_video_mode(*impl_, mode);
}

void Pc::set_video_refresh(bool on) {
    impl_->enter();
    bios::set_video_refresh(*impl_, on);
}

void Pc::disable_interrupts() {
    impl_->enter();
    impl_->cpu.set_interrupt_flag(false);
}

void Pc::enable_interrupts() {
    impl_->enter();
    impl_->cpu.set_interrupt_flag(true);
}

Time Pc::now() const {
    return impl_->scheduler.now();
}

std::uint32_t Pc::frame_number() const {
    return impl_->retraces;
}

void Pc::key_down(std::uint8_t scan_code, std::uint8_t ascii) {
    impl_->send_key_code({static_cast<std::uint8_t>(scan_code & 0x7F), ascii});
}

void Pc::key_up(std::uint8_t scan_code) {
    impl_->send_key_code({static_cast<std::uint8_t>(scan_code | 0x80), 0});
}

bool Pc::key_down(std::string_view name) {
    const std::optional<KeyName> key = find_key(name);
    if (key) {
        key_down(key->scan_code, key->ascii);
    }
    return key.has_value();
}

bool Pc::key_up(std::string_view name) {
    const std::optional<KeyName> key = find_key(name);
    if (key) {
        key_up(key->scan_code);
    }
    return key.has_value();
}

// The main flow is idle: interrupts are taken as they come. The clock stops at power-off
// without throwing, since no machine call is under way.
void Pc::idle_until(Time t) {
    Impl& s = *impl_;
    if (s.powered_off) {
        return;
    }
    try {
        s.idle_until(t);
    } catch (const PowerOff&) {
    }
}

void Pc::flush_sound() {
    impl_->hand_out_sound();
}

int Pc::open_file_count() const {
    return impl_->files.open_count();
}

}  // namespace pelomar::pc
