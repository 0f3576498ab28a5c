#include "machine/flat_machine.h"

#include <algorithm>
#include <utility>

namespace pelomar::machine {

FlatMachine::FlatMachine() : memory_(memory_bytes, 0) {}

void FlatMachine::set_file(std::vector<std::uint8_t> bytes) {
    file_ = std::move(bytes);
    has_file_ = true;
    file_open_ = false;
    file_position_ = 0;
}

void FlatMachine::remove_file() {
    file_.clear();
    has_file_ = false;
    file_open_ = false;
    file_position_ = 0;
}

void FlatMachine::out8(std::uint16_t, std::uint8_t) {}

std::uint8_t FlatMachine::in8(std::uint16_t) {
    return 0;
}

std::uint8_t FlatMachine::read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) {
    return memory_[linear_address(segment, offset)];
}

void FlatMachine::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    memory_[linear_address(segment, offset)] = value;
}

void FlatMachine::print_text(std::string_view dollar_terminated) {
    printed_text_ += dollar_terminated.substr(0, dollar_terminated.find('$'));
}

void FlatMachine::print_error(std::string_view text) {
    printed_errors_ += text;
}

std::uint8_t FlatMachine::read_key() {
    return 0;
}

FileOpenResult FlatMachine::file_open(std::string_view) {
    if (!has_file_) {
        return {false, 0, DosError::FileNotFound};
    }
    file_open_ = true;
    file_position_ = 0;
    return {true, file_handle, DosError::None};
}

std::uint16_t FlatMachine::file_read(std::uint16_t handle, std::uint16_t segment,
                                     std::uint16_t offset, std::uint16_t count) {
    if (!file_open_ || handle != file_handle || file_position_ >= file_.size()) {
        return 0;
    }
    const auto got =
        static_cast<std::uint16_t>(std::min<std::size_t>(count, file_.size() - file_position_));
    for (std::uint16_t i = 0; i < got; ++i) {
        // The offset wraps within the segment.
        write_byte(segment, static_cast<std::uint16_t>(offset + i), file_[file_position_ + i]);
    }
    file_position_ += got;
    return got;
}

std::uint32_t FlatMachine::file_seek(std::uint16_t handle, SeekMethod method,
                                     std::int32_t distance) {
    if (!file_open_ || handle != file_handle) {
        return file_position_;
    }
    std::int64_t base = 0;
    if (method == SeekMethod::FromCurrent) {
        base = file_position_;
    } else if (method == SeekMethod::FromEnd) {
        base = static_cast<std::int64_t>(file_.size());
    }
    // A position before the start is refused by DOS; the position stays where it was.
    const std::int64_t target = base + distance;
    if (target >= 0 && target <= 0xFFFF'FFFF) {
        file_position_ = static_cast<std::uint32_t>(target);
    }
    return file_position_;
}

void FlatMachine::file_close(std::uint16_t handle) {
    if (handle == file_handle) {
        file_open_ = false;
    }
}

InterruptRoutine FlatMachine::get_vector(std::uint8_t vector) {
    return vectors_[vector];
}

void FlatMachine::set_vector(std::uint8_t vector, InterruptRoutine routine) {
    vectors_[vector] = routine;
}

void FlatMachine::terminate(std::uint8_t exit_code) {
    throw ProgramExit{exit_code};
}

std::uint16_t FlatMachine::program_segment() {
    return 0x0A00;
}

void FlatMachine::set_display_mode(std::uint8_t) {}

void FlatMachine::set_video_refresh(bool) {}

void FlatMachine::disable_interrupts() {
    interrupts_enabled_ = false;
}

void FlatMachine::enable_interrupts() {
    interrupts_enabled_ = true;
}

}  // namespace pelomar::machine
