// Port reads and writes: the decode, the timer's and the parallel ports' writes, and the
// input status with the waits that poll it.

#include "pc/board.h"

#include "machine/hardware.h"

namespace pelomar::pc {

namespace port = machine::port;

void Board::io_write(std::uint16_t port, std::uint8_t value) {
    bus_cycle();
    if (sinks.trace != nullptr) {
        sinks.trace->port_write(retraces, scheduler.ticks(), port, value);
    }
    switch (ports.owner(port, PortAccess::write)) {
        case PortOwner::vga:
            draw_to_now();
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
            if (speaker.follows_gated_timer()) {
                sound_route = SoundRoute::speaker;
            }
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
void Board::timer_write(std::uint16_t port, std::uint8_t value) {
    const std::uint64_t tick = scheduler.ticks();
    const int channel = port == port::timer_control ? value >> 6 : (port - port::timer0) % 3;
    if (channel == machine::timer_command::read_back) {
        pit.write_port(port, value, tick);  // read-back: changes no channel
        return;
    }
    const bool out0_before = channel == 0 && pit.channel(0).output(tick);
    if (channel == 2) {
        speaker.report_changes_until(scheduler.now());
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

void Board::lpt_write(int i, std::uint16_t port, std::uint8_t value) {
    const int reg = lpt[i].register_of(port);
    if (reg == 0) {
        lpt_data_write(i, value);
    } else {
        lpt[i].write(reg, value);
    }
}

// The data register of a parallel port is its DAC's level.
void Board::lpt_data_write(int i, std::uint8_t value) {
    lpt[i].write(0, value);
    sound_route = lpt_route(i);
    if (sound) {
        // A level far ahead of the samples taken makes the synthesis emit samples, so
        // the speaker's changes before it go first.
        speaker.report_changes_until(scheduler.now());
        sound->dac_level(scheduler.now(), i, value);
    }
}

std::uint8_t Board::io_read(std::uint16_t port) {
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
            return machine::keyboard_controller_idle;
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
std::uint8_t Board::read_input_status() {
    bool spinning = false;
    const std::uint8_t status = answer_input_status(spinning);
    if (spinning) {
        scheduler.advance_to(scheduler.next_event_seen_by_a_poll());
    }
    return status;
}

// The read's answer; `spinning` when the clock is then to run on.
std::uint8_t Board::answer_input_status(bool& spinning) {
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
void Board::poll_input_status_until(bool retrace) {
    for (;;) {
        begin_known_port_access();
        bool spinning = false;
        const std::uint8_t status = answer_input_status(spinning);
        const bool done = ((status & machine::input_status::vertical_retrace) != 0) == retrace;
        if (spinning &&
            (done || !take_timer_interrupt_directly(scheduler.next_event_seen_by_a_poll()))) {
            scheduler.advance_to(scheduler.next_event_seen_by_a_poll());
        }
        if (done) {
            return;
        }
    }
}

void Board::io_write_entering(std::uint16_t port, std::uint8_t value) {
    enter_slowly();
    io_write(port, value);
}

// Pc::set_timer2_count's three writes one after another, each with its entry and bus
// cycle. Out of line, so that the usual reload keeps few registers.
void Board::reload_timer2_write_by_write(std::uint16_t count) {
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

}  // namespace pelomar::pc
