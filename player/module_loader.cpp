#include <algorithm>
#include <string>
#include <vector>

#include "machine/data_files.h"
#include "player/loaded_module.h"
#include "player/output_profile.h"
#include "player/pattern_cell.h"
#include "player/period_step_table.h"
#include "player/player.h"
#include "player/sample_banks.h"

// Loading reads the file strictly forwards: the header (rewound once for the 15-sample
// layout), the patterns, then the data of the non-empty sample records in record order.
// What does not fit memory is skipped over, so that everything after it is read from its
// true offset.
namespace pelomar::player {

namespace {

constexpr std::uint16_t short_header_size = 600;
constexpr std::size_t signature_offset = 1080;
constexpr std::size_t first_record_offset = 20;
constexpr std::size_t record_size = 30;
constexpr std::size_t length_word_offset = 22;

bool has_signature(const LoadedModule& module, const char (&text)[5]) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (module.header[signature_offset + i] != static_cast<std::uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

// The header is read through the start of the pattern area, which the patterns overwrite
// next. A short read leaves the rest of the header as it was.
void read_header(machine::Machine& m, LoadedModule& module, std::uint16_t count) {
    const std::uint16_t got =
        m.file_read(machine::data_file_handle(), machine::pattern_area, 0, count);
    for (std::uint16_t i = 0; i < got && i < count; ++i) {
        module.header[i] = m.read_byte(machine::pattern_area, i);
    }
}

std::uint8_t highest_pattern(const LoadedModule& module) {
    const auto orders = module.order_table();
    return *std::max_element(orders.begin(), orders.end());
}

void skip_in_file(machine::Machine& m, std::uint32_t bytes) {
    if (bytes != 0) {
        m.file_seek(machine::data_file_handle(), machine::SeekMethod::FromCurrent,
                    static_cast<std::int32_t>(bytes));
    }
}

// Reads `bytes` (at most 65,536) to the pattern area from offset 0; a single read takes at
// most 65,535.
void read_patterns(machine::Machine& m, std::uint32_t bytes) {
    const std::uint16_t first = static_cast<std::uint16_t>(std::min<std::uint32_t>(bytes, 0xFFFF));
    m.file_read(machine::data_file_handle(), machine::pattern_area, 0, first);
    if (bytes > first) {
        m.file_read(machine::data_file_handle(), machine::pattern_area, first,
                    static_cast<std::uint16_t>(bytes - first));
    }
}

// The 12-bit period of every cell becomes its step, in place; the sample number's two
// nibbles and the effect bytes stay as they are.
void convert_cells(machine::Machine& m, std::uint32_t bytes, std::uint16_t step_divisor) {
    for (std::uint32_t cell = 0; cell < bytes; cell += 4) {
        const auto at = static_cast<std::uint16_t>(cell);
        const std::uint8_t byte0 = m.read_byte(machine::pattern_area, at);
        const std::uint8_t byte1 =
            m.read_byte(machine::pattern_area, static_cast<std::uint16_t>(at + 1));
        const std::uint16_t step = step_for_period(cell_pitch(byte0, byte1), step_divisor);
        m.write_byte(machine::pattern_area, at, cell_byte0_with_pitch(byte0, step));
        m.write_byte(machine::pattern_area, static_cast<std::uint16_t>(at + 1),
                     cell_byte1_with_pitch(step));
    }
}

// What did not fit memory, for the one warning of a load.
struct LeftOut {
    unsigned patterns_in_file = 0;  // patterns from patterns_that_fit up are left out
    std::vector<unsigned> samples;
    std::vector<unsigned> cut_samples;  // longer than a bank holds: only the start is kept

    bool patterns() const { return patterns_in_file > patterns_that_fit; }
    bool any() const { return patterns() || !samples.empty() || !cut_samples.empty(); }
};

std::string number_list(const std::vector<unsigned>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += std::to_string(numbers[i]);
    }
    return text;
}

void warn(machine::Machine& m, const LeftOut& left_out) {
    std::string text = "pelomar: the module does not fit in memory; left out:";
    const char* separator = " ";
    if (left_out.patterns()) {
        const unsigned last = left_out.patterns_in_file - 1;
        text += separator;
        text += last == patterns_that_fit ? "pattern " + std::to_string(last)
                                          : "patterns " + std::to_string(patterns_that_fit) +
                                                " to " + std::to_string(last);
        separator = "; ";
    }
    if (!left_out.samples.empty()) {
        text += separator;
        text +=
            (left_out.samples.size() == 1 ? "sample " : "samples ") + number_list(left_out.samples);
        separator = "; ";
    }
    if (!left_out.cut_samples.empty()) {
        text += separator;
        text += "the bytes beyond " + std::to_string(longest_sample) + " of " +
                (left_out.cut_samples.size() == 1 ? "sample " : "samples ") +
                number_list(left_out.cut_samples);
    }
    m.print_error(text + "\n");
}

void place_samples(machine::Machine& m, LoadedModule& module, LeftOut& left_out) {
    BankCursor cursor;
    for (unsigned k = 1; k <= module.record_count; ++k) {
        const std::size_t record = first_record_offset + record_size * (k - 1);
        const auto word =
            static_cast<std::uint16_t>((module.header[record + length_word_offset] << 8) |
                                       module.header[record + length_word_offset + 1]);
        if (word == 0) {
            continue;
        }
        const std::uint32_t bytes_in_file = 2u * word;
        const std::uint16_t length = sample_bytes_kept(word);
        SampleEntry& row = module.sample_table[k - 1];
        const std::optional<SampleEntry> place = place_sample(cursor, length);
        if (!place) {
            row = SampleEntry{};
            left_out.samples.push_back(k);
            skip_in_file(m, bytes_in_file);
            continue;
        }
        row = *place;
        m.file_read(machine::data_file_handle(), place->bank, place->offset, length);
        if (bytes_in_file > length) {
            left_out.cut_samples.push_back(k);
            skip_in_file(m, bytes_in_file - length);
        }
        for (std::uint16_t i = 0; i < length; ++i) {
            const auto byte_at = static_cast<std::uint16_t>(place->offset + i);
            m.write_byte(place->bank, byte_at,
                         static_cast<std::uint8_t>(m.read_byte(place->bank, byte_at) + 0x80));
        }
    }
}

}  // namespace

void load_module(machine::Machine& m) {
    LoadedModule& module = loaded_module();
    read_header(m, module, header_size);
    if (has_signature(module, "M.K.") || has_signature(module, "FLT4")) {
        module.record_count = 31;
    } else {
        machine::rewind_data_file(m);
        read_header(m, module, short_header_size);
        module.record_count = 15;
    }

    // All 64 patterns that the segment holds are read, with two reads when there are 64;
    // the patterns beyond are skipped, so that the samples load from their true offsets.
    LeftOut left_out;
    const unsigned patterns_in_file = highest_pattern(module) + 1u;
    left_out.patterns_in_file = patterns_in_file;
    module.patterns_in_memory = std::min(patterns_in_file, patterns_that_fit);
    const std::uint32_t bytes = module.patterns_in_memory * std::uint32_t{pattern_bytes};
    read_patterns(m, bytes);
    skip_in_file(m, (patterns_in_file - module.patterns_in_memory) * std::uint32_t{pattern_bytes});
    convert_cells(m, bytes, output_settings().profile.step_divisor);

    place_samples(m, module, left_out);
    m.write_byte(silent_byte_bank, silent_byte_offset, silence);
    if (left_out.any()) {
        warn(m, left_out);
    }
}

}  // namespace pelomar::player
