#include "content/music/module_render.h"

#include <cmath>

#include "content/formats/content_error.h"
#include "content/formats/module_format.h"
#include "content/music/borrowed_player.h"
#include "content/music/sample_banks.h"
#include "machine/data_files.h"
#include "machine/flat_machine.h"
#include "player/output_profile.h"
#include "player/player.h"

namespace pelomar::content {

namespace {

constexpr std::uint16_t dac_port = 0x378;
constexpr std::uint64_t block_levels = 65'536;

// The flat machine with the DAC behind its parallel port, and channels that can be muted.
// The timer routine reads one byte for each channel from the sample banks, channels 1 to 4 in
// order, before it writes the DAC; a muted channel's read gives silence.
class DacMachine final : public machine::FlatMachine {
public:
    explicit DacMachine(unsigned channels) : channels_(channels) {}

    std::uint8_t level() const { return level_; }
    void start_playing() { playing_ = true; }

    void out8(std::uint16_t port, std::uint8_t value) override {
        if (port == dac_port) {
            level_ = value;
            channel_reads_ = 0;
        }
    }
    std::uint8_t read_byte_indirectly(std::uint16_t segment, std::uint16_t offset) override {
        const std::uint8_t byte = FlatMachine::read_byte_indirectly(segment, offset);
        if (!playing_ || segment < machine::first_sample_bank ||
            segment > machine::last_sample_bank) {
            return byte;
        }
        const unsigned channel = channel_reads_++;
        return (channels_ >> channel & 1) != 0 ? byte : player::silence;
    }

private:
    unsigned channels_;
    bool playing_ = false;
    unsigned channel_reads_ = 0;
    std::uint8_t level_ = player::silence;
};

// The player would leave out what does not fit and warn; a render plays whole modules only.
void require_loadable(std::span<const std::uint8_t> module_file) {
    const ParsedModule parsed = parse_module(module_file);
    if (!parsed.header_complete || parsed.pattern_count > max_patterns) {
        throw ContentError("not a module the player can load");
    }
    std::vector<std::uint32_t> lengths;
    for (std::uint16_t words : parsed.length_words) {
        lengths.push_back(2u * words);
    }
    for (const SamplePlace& p : place_samples(lengths)) {
        if (!p.fits() || p.length > player::longest_sample) {
            throw ContentError("the samples do not fit the player's banks");
        }
    }
}

}  // namespace

void render_module(std::span<const std::uint8_t> module_file, std::uint64_t interrupts,
                   unsigned channels, const LevelSink& sink) {
    require_loadable(module_file);
    BorrowedPlayer borrowed;
    DacMachine m(channels);
    // The sample banks hold silence where no sample lies.
    for (std::uint32_t at = machine::first_sample_bank * 16u;
         at < (machine::last_sample_bank + machine::segment_step) * 16u; ++at) {
        m.linear(at) = player::silence;
    }
    m.set_file({module_file.begin(), module_file.end()});
    borrowed.state().output = {player::LptDac{dac_port}, player::lpt_dac_profile};
    machine::reset_data_file_state();
    machine::open_data_file(m, "module");
    player::load_module(m);
    machine::close_data_file(m);
    player::install_player(m);
    const machine::InterruptRoutine timer = m.get_vector(machine::timer_interrupt_vector);
    m.start_playing();

    std::vector<std::uint8_t> block;
    block.reserve(static_cast<std::size_t>(std::min(interrupts, block_levels)));
    for (std::uint64_t n = 0; n < interrupts; ++n) {
        timer(m);
        block.push_back(m.level());
        if (block.size() == block_levels) {
            sink(block);
            block.clear();
        }
    }
    if (!block.empty()) {
        sink(block);
    }
}

std::vector<std::uint8_t> render_module(std::span<const std::uint8_t> module_file,
                                        std::uint64_t interrupts, unsigned channels) {
    std::vector<std::uint8_t> levels;
    render_module(module_file, interrupts, channels, [&](std::span<const std::uint8_t> block) {
        levels.insert(levels.end(), block.begin(), block.end());
    });
    return levels;
}

namespace {

void put_text(std::ofstream& out, const char* four) {
    out.write(four, 4);
}

void put_u32(std::ofstream& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(bytes, 4);
}

void put_u16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

}  // namespace

DacWavWriter::DacWavWriter(const std::filesystem::path& path, std::uint32_t level_count)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc), level_count_(level_count) {
    const auto rate =
        static_cast<std::uint32_t>(std::lround(player::output_rate(player::lpt_dac_profile)));
    put_text(out_, "RIFF");
    put_u32(out_, 36 + level_count + (level_count & 1));
    put_text(out_, "WAVE");
    put_text(out_, "fmt ");
    put_u32(out_, 16);
    put_u16(out_, 1);  // PCM
    put_u16(out_, 1);  // mono
    put_u32(out_, rate);
    put_u32(out_, rate);  // bytes per second
    put_u16(out_, 1);     // bytes per frame
    put_u16(out_, 8);     // bits per sample
    put_text(out_, "data");
    put_u32(out_, level_count);
    if (!out_) {
        throw ContentError(path_.string() + ": can not be written");
    }
}

void DacWavWriter::write(std::span<const std::uint8_t> levels) {
    out_.write(reinterpret_cast<const char*>(levels.data()),
               static_cast<std::streamsize>(levels.size()));
}

void DacWavWriter::finish() {
    if (level_count_ & 1) {
        out_.put(static_cast<char>(player::silence));
    }
    out_.close();
    if (!out_) {
        throw ContentError(path_.string() + ": can not be written");
    }
}

}  // namespace pelomar::content
