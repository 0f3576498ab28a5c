// DOS (INT 21h) on the board: the console, the keyboard, the files and the vectors.

#include "pc/pc.h"

#include <optional>
#include <ostream>

#include "pc/bios.h"
#include "pc/board.h"
#include "pc/text_screen.h"

namespace pelomar::pc {

void Pc::print_text(std::string_view dollar_terminated) {
    board_->enter();
    const std::string_view text = dollar_terminated.substr(0, dollar_terminated.find('$'));
    if (board_->sinks.terminal != nullptr) {
        board_->sinks.terminal->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    text_screen::write(*board_, text);
}

void Pc::print_error(std::string_view text) {
    board_->enter();
    if (board_->sinks.errors != nullptr) {
        board_->sinks.errors->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    text_screen::write(*board_, text);
}

// DOS 07h. While the buffer is empty the BIOS waits with interrupts enabled, so the clock
// runs on, interrupts are delivered and the keyboard's keys arrive.
std::uint8_t Pc::read_key() {
    Board& b = *board_;
    b.enter();
    if (b.pending_scan_code) {
        const std::uint8_t code = *b.pending_scan_code;
        b.pending_scan_code.reset();
        return code;
    }
    struct Restore {
        Cpu& cpu;
        bool flag;
        ~Restore() { cpu.set_interrupt_flag(flag); }
    } restore{b.cpu, b.cpu.interrupt_flag()};
    b.cpu.set_interrupt_flag(true);
    for (;;) {
        b.deliver_interrupts();
        if (const std::optional<std::uint16_t> key = bios::take_key(b.memory)) {
            const auto character = static_cast<std::uint8_t>(*key & 0xFF);
            if (character == 0) {
                b.pending_scan_code = static_cast<std::uint8_t>(*key >> 8);
            }
            return character;
        }
        b.scheduler.advance_to(b.scheduler.next_event());
    }
}

machine::FileOpenResult Pc::file_open(std::string_view name) {
    Board& b = *board_;
    b.enter();
    const machine::FileOpenResult result = b.files.open(name);
    if (result.ok) {
        b.last_opened_file = name;
    }
    b.wait_in_bios(b.disk.open());
    return result;
}

std::uint16_t Pc::file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) {
    Board& b = *board_;
    b.enter();
    b.read_buffer.resize(count);
    const std::uint32_t position = b.files.position(handle);
    const std::size_t n = b.files.read(handle, b.read_buffer);
    b.wait_in_bios(b.disk.read(handle, position, static_cast<std::uint32_t>(n)));
    for (std::size_t i = 0; i < n; ++i) {
        b.memory_write(Memory::linear(segment, static_cast<std::uint16_t>(offset + i)),
                       b.read_buffer[i]);
    }
    return static_cast<std::uint16_t>(n);
}

std::uint32_t Pc::file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) {
    board_->enter();
    return board_->files.seek(handle, method, distance);
}

void Pc::file_close(std::uint16_t handle) {
    board_->enter();
    board_->files.close(handle);
}

machine::InterruptRoutine Pc::get_vector(std::uint8_t vector) {
    board_->enter();
    return board_->cpu.vector(vector);
}

void Pc::set_vector(std::uint8_t vector, machine::InterruptRoutine routine) {
    board_->enter();
    board_->cpu.set_vector(vector, routine);
}

void Pc::terminate(std::uint8_t exit_code) {
    board_->enter();
    board_->files.close_all();
    throw machine::ProgramExit{exit_code};
}

std::uint16_t Pc::program_segment() {
    board_->enter();
    return board_->config.load_segment;
}

}  // namespace pelomar::pc
