#pragma once

// The emulated PC: 1 MiB of memory, VGA, timer, interrupt controller, keyboard, speaker,
// parallel-port DACs, BIOS and DOS, all driven by one virtual clock. It implements the
// machine interface and knows nothing of the demo that runs on it.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "pc/clock.h"
#include "pc/key_event.h"
#include "pc/sinks.h"

namespace pelomar::pc {

struct PcConfig {
    std::filesystem::path data_dir;       // where DOS finds files
    std::uint16_t load_segment = 0x0A00;  // paragraph at which DOS loads the program
    std::uint16_t lpt1 = 0x378;           // BIOS data area words; 0 means absent
    std::uint16_t lpt2 = 0x278;
    std::uint32_t sample_rate = 48'000;
    std::optional<std::uint32_t> stop_after_frame;  // switch off at the end of this frame
    std::vector<KeyEvent> keys;
};

// Where the PC's output goes. Every pointer may be null.
struct PcSinks {
    FrameSink* frames = nullptr;
    SoundSink* sound = nullptr;
    PortTraceSink* trace = nullptr;
    std::ostream* terminal = nullptr;  // DOS console output
    std::ostream* errors = nullptr;    // DOS standard error
};

struct Board;

// Thrown out of any machine call when the machine is switched off (the stop frame ended).
struct PowerOff {};

class Pc final : public machine::Machine, public PcInput {
public:
    Pc(PcConfig config, PcSinks sinks);
    ~Pc() override;

    // Machine
    void out8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in8(std::uint16_t port) override;
    void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
    void set_timer2_count(std::uint16_t count) override;
    void write_lpt_data(std::uint16_t port, std::uint8_t value) override;
    void end_of_interrupt() override;
    void wait_for_frame() override;
    void fill_bytes(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                    std::uint16_t count) override;
    void print_text(std::string_view dollar_terminated) override;
    void print_error(std::string_view text) override;
    std::uint8_t read_key() override;
    machine::FileOpenResult file_open(std::string_view name) override;
    std::uint16_t file_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                            std::uint16_t count) override;
    std::uint32_t file_seek(std::uint16_t handle, machine::SeekMethod method,
                            std::int32_t distance) override;
    void file_close(std::uint16_t handle) override;
    machine::InterruptRoutine get_vector(std::uint8_t vector) override;
    void set_vector(std::uint8_t vector, machine::InterruptRoutine routine) override;
    [[noreturn]] void terminate(std::uint8_t exit_code) override;
    std::uint16_t program_segment() override;
    void set_display_mode(std::uint8_t mode) override;
    void set_video_refresh(bool on) override;
    void disable_interrupts() override;
    void enable_interrupts() override;

    // PcInput
    bool key_down(std::string_view name) override;
    bool key_up(std::string_view name) override;
    Time now() const override;
    std::uint32_t frame_number() const override;
    std::string_view last_opened_file() const override;
    SoundRoute sound_route() const override;

    // The live keyboard by scan code: a key goes down or up now.
    void key_down(std::uint8_t scan_code, std::uint8_t ascii);
    void key_up(std::uint8_t scan_code);
    // Runs the clock on to time t with the main flow idle (used after the demo has ended, to
    // complete the sound up to the end of the last frame).
    void idle_until(Time t);
    // Flushes the sound synthesis up to now.
    void flush_sound();
    // How many open DOS file handles there are (for tests of the one-file-at-a-time rule).
    int open_file_count() const;

private:
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override;
    // Whether a call has work to do on entry. The board keeps that as the direct reads that
    // this object offers, so the machine operations' fast paths read it here, in the object
    // they are called on, rather than through the board.
    bool must_stop_on_entry() const { return !offers_direct_reads(); }

    friend struct Board;
    std::unique_ptr<Board> board_;
};

}  // namespace pelomar::pc
