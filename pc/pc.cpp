// The machine calls that are neither DOS nor a fast path, each handed to the board.

#include "pc/pc.h"

#include "machine/hardware.h"

#include "pc/bios_video.h"
#include "pc/board.h"
#include "pc/key_script.h"

namespace pelomar::pc {

Pc::Pc(PcConfig config, PcSinks sinks)
    : board_(std::make_unique<Board>(*this, std::move(config), sinks)) {}

Pc::~Pc() = default;

std::uint8_t Pc::in8(std::uint16_t port) {
    board_->enter();
    return board_->io_read(port);
}

void Pc::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    board_->enter();
    board_->memory_write(Memory::linear(segment, offset), value);
}

void Pc::set_display_mode(std::uint8_t mode) {
    board_->enter();
    bios::set_video_mode(*board_, mode);
}

void Pc::set_video_refresh(bool on) {
    board_->enter();
    bios::set_video_refresh(*board_, on);
}

void Pc::disable_interrupts() {
    board_->enter();
    board_->cpu.set_interrupt_flag(false);
}

void Pc::enable_interrupts() {
    board_->enter();
    board_->cpu.set_interrupt_flag(true);
}

Time Pc::now() const {
    return board_->scheduler.now();
}

std::uint32_t Pc::frame_number() const {
    return board_->retraces;
}

std::string_view Pc::last_opened_file() const {
    return board_->last_opened_file;
}

SoundRoute Pc::sound_route() const {
    return board_->sound_route;
}

void Pc::key_down(std::uint8_t scan_code, std::uint8_t ascii) {
    board_->send_key_code({static_cast<std::uint8_t>(scan_code & 0x7F), ascii});
}

void Pc::key_up(std::uint8_t scan_code) {
    board_->send_key_code({static_cast<std::uint8_t>(scan_code | machine::break_bit), 0});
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
    Board& b = *board_;
    if (b.powered_off) {
        return;
    }
    try {
        b.idle_until(t);
    } catch (const PowerOff&) {
    }
}

void Pc::flush_sound() {
    board_->hand_out_sound();
}

int Pc::open_file_count() const {
    return board_->files.open_count();
}

}  // namespace pelomar::pc
