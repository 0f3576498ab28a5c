#pragma once

// The machine as the demo sees it: DOS, the BIOS and the PC's devices. The demo reaches
// memory and hardware only through this class. Services (DOS, BIOS, memory) are virtual;
// the device operations are written here once, as the port accesses that real code makes,
// so that every implementation sees the very same port traffic.

#include <cstdint>
#include <string_view>

#include "machine/hardware.h"
#include "machine/memory_map.h"

namespace pelomar::machine {

class Machine;

// An interrupt routine. The vector table holds these; a routine receives the machine it
// runs on and returns when the interrupt has been served.
using InterruptRoutine = void (*)(Machine&);

// Thrown by `terminate`: ends the demo's flow of control by unwinding, so that the front end
// can flush its files and a test can run the demo again in the same process.
struct ProgramExit {
    std::uint8_t code = 0;
};

enum class SeekMethod : std::uint8_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

// DOS error codes as the file services report them.
enum class DosError : std::uint16_t {
    None = 0,
    FileNotFound = 2,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
};

struct FileOpenResult {
    bool ok = false;
    std::uint16_t handle = 0;         // valid when ok
    DosError error = DosError::None;  // why the open failed, when not ok
};

// Text for an error code, e.g. "file not found".
std::string_view describe(DosError error);

class Machine {
public:
    Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    virtual ~Machine() = default;

    // --- Ports. Every device operation below is built on these two.
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in8(std::uint16_t port) = 0;

    // --- Memory, addressed as paragraph (segment) and offset. Video memory at paragraph
    // 0xA000 is reached through the sequencer map mask and the graphics controller.
    // The demo's most frequent call (four sample bytes at every timer interrupt), so a read
    // below the video window loads the byte itself, without a call, while the implementation
    // offers its memory for that (offer_direct_reads); every other read is read_byte_indirectly.
    std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) {
        // Before the wrap at 1 MiB, which only addresses from 0x100000 up take: below the
        // window, the address is the linear address.
        const std::uint32_t unwrapped = (static_cast<std::uint32_t>(segment) << 4) + offset;
        if (unwrapped < direct_read_limit_) [[likely]] {
            return direct_reads_[unwrapped];
        }
        return read_byte_indirectly(segment, offset);
    }
    virtual void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) = 0;
    std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset);
    // Little-endian, low byte first; the offset of the high byte wraps within the segment.
    void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    // Writes `value` into `count` bytes from segment:offset on, the offset wrapping within
    // the segment: exactly what that many write_byte calls do, in one call.
    virtual void fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                            std::uint16_t count);

    // --- DOS (INT 21h).
    // Prints up to the "$" (which is not shown); line feed and carriage return act.
    virtual void print_text(std::string_view dollar_terminated) = 0;
    // Writes a text to the standard error handle (DOS function 40h, handle 2).
    virtual void print_error(std::string_view text) = 0;
    // Waits for one key; no echo, no Ctrl-C test. Returns 0 for an extended key.
    virtual std::uint8_t read_key() = 0;
    // Opens a file read-only (access code 00h).
    virtual FileOpenResult file_open(std::string_view name) = 0;
    // Reads up to `count` bytes to segment:offset; returns the count read. A read that would
    // run past the end of the segment wraps within it, as a DOS read to a far pointer cannot.
    virtual std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment,
                                    std::uint16_t offset, std::uint16_t count) = 0;
    // Returns the new position.
    virtual std::uint32_t file_seek(std::uint16_t handle, SeekMethod method,
                                    std::int32_t distance) = 0;
    virtual void file_close(std::uint16_t handle) = 0;
    virtual InterruptRoutine get_vector(std::uint8_t vector) = 0;
    virtual void set_vector(std::uint8_t vector, InterruptRoutine routine) = 0;
    [[noreturn]] virtual void terminate(std::uint8_t exit_code) = 0;
    // The paragraph at which DOS loaded the program.
    virtual std::uint16_t program_segment() = 0;
    // The paragraphs that the program takes from that segment on: its code, data and stacks.
    // The demo's own take less than 32 KiB, and a machine that does not say counts that.
    virtual std::uint16_t program_paragraphs() { return 0x800; }

    // --- BIOS video (INT 10h).
    virtual void set_display_mode(std::uint8_t mode) = 0;
    virtual void set_video_refresh(bool on) = 0;

    // --- Processor interrupt flag.
    virtual void disable_interrupts() = 0;
    virtual void enable_interrupts() = 0;

    // --- BIOS data area.
    // Data register of parallel port 1 or 2 (word at 0040:0008 or 0040:000A); 0 when absent.
    std::uint16_t lpt_base_address(int port_number);

    // --- VGA.
    void set_map_mask(std::uint8_t planes);
    void set_write_mode(std::uint8_t mode);
    void write_crtc(std::uint8_t index, std::uint8_t value);
    std::uint8_t read_crtc(std::uint8_t index);
    void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Register 0Dh := low byte, then 0Ch := high byte. The address is a byte offset into the
    // planes; it takes effect at the next start of vertical retrace.
    void write_display_start(std::uint16_t address);
    // Writes a 10-bit line compare value: bits 0-7 into register 18h, bit 8 into bit 4 of the
    // overflow register 07h and bit 9 into bit 6 of the maximum scan line register 09h. Both
    // are read back and only that bit is changed.
    void set_line_compare(std::uint16_t value);
    bool in_vertical_retrace();
    // Waits while a retrace is in progress, then while none is: returns as a retrace begins.
    // A machine may poll without decoding the port each time, to the same effect.
    virtual void wait_for_frame();

    // --- Timer, interrupt controller, keyboard, speaker, parallel port.
    void set_timer0_divisor(std::uint16_t divisor);
    // The player's output at every timer interrupt: set_timer2_count for the speaker,
    // write_lpt_data for a DAC, and end_of_interrupt. A machine may make their port writes
    // without decoding each port, to the same effect.
    virtual void set_timer2_count(std::uint16_t count);
    std::uint8_t read_interrupt_mask();
    void write_interrupt_mask(std::uint8_t mask);
    virtual void end_of_interrupt();
    std::uint8_t read_keyboard_data();
    bool escape_pressed();
    std::uint8_t read_speaker_control();
    void write_speaker_control(std::uint8_t value);
    virtual void write_lpt_data(std::uint16_t port, std::uint8_t value);

protected:
    // What read_byte returns where it does not load the byte itself.
    virtual std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) = 0;
    // `memory` (by linear address) holds what read_byte_indirectly would return for every
    // address below the video window, with no other effect of the read, until the next call
    // of this; null while reads must go to read_byte_indirectly.
    void offer_direct_reads(const std::uint8_t* memory) {
        direct_reads_ = memory;
        direct_read_limit_ = memory != nullptr ? video_window_start : 0;
    }
    bool offers_direct_reads() const { return direct_read_limit_ != 0; }

private:
    const std::uint8_t* direct_reads_ = nullptr;
    // The linear addresses below this are read from direct_reads_: the video window's start
    // while memory is offered, else 0. One comparison then tests both.
    std::uint32_t direct_read_limit_ = 0;
};

}  // namespace pelomar::machine
