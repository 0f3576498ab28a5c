#include "player/sequencer.h"

#include <array>

#include "player/loaded_module.h"
#include "player/pattern_cell.h"
#include "player/player_state.h"

namespace pelomar::player {

namespace {

constexpr std::uint8_t rows_per_pattern = 64;
constexpr std::uint8_t order_entries = 128;

// Once in 64 rows, so kept out of the row step.
[[gnu::noinline]] void start_next_order_position(SequencerState& s, const LoadedModule& module) {
    s.row_counter = 0;
    // A song length of 0 plays order position 1 over and over; one above 128 plays the 128
    // entries that the table has.
    if (s.order_position > module.song_length() || s.order_position > order_entries ||
        s.order_position == 0) {
        s.order_position = 1;
        s.song_restarts = static_cast<std::uint16_t>(s.song_restarts + 1);
    }
    const std::uint8_t pattern = module.order_table()[s.order_position - 1u];
    s.row_pointer = static_cast<std::uint16_t>(pattern * pattern_bytes);
    s.pattern_left_out = pattern >= module.patterns_in_memory;
    s.order_position = static_cast<std::uint8_t>(s.order_position + 1);
}

PatternCell read_cell(machine::Machine& m, const SequencerState& s, int channel) {
    if (s.pattern_left_out) {
        return {};
    }
    const auto at = static_cast<std::uint16_t>(s.row_pointer + 4 * channel);
    return {m.read_byte(machine::pattern_area, at),
            m.read_byte(machine::pattern_area, static_cast<std::uint16_t>(at + 1)),
            m.read_byte(machine::pattern_area, static_cast<std::uint16_t>(at + 2)),
            m.read_byte(machine::pattern_area, static_cast<std::uint16_t>(at + 3))};
}

// A sample number above 31 names no row, and an empty row holds no sample: such a note
// holds the silent byte.
void start_note(ChannelState& ch, std::uint16_t step, const LoadedModule& module) {
    const SampleEntry* entry = nullptr;
    if (ch.last_sample >= 1 && ch.last_sample <= module.sample_table.size()) {
        entry = &module.sample(ch.last_sample);
    }
    if (entry != nullptr && entry->length != 0) {
        ch.position = {entry->bank, entry->offset};
        ch.remaining = entry->length;
    } else {
        ch.position = {silent_byte_bank, silent_byte_offset};
        ch.remaining = 0;
    }
    ch.step = step;
    ch.fraction = 0;
}

}  // namespace

std::uint16_t row_length_for_speed(std::uint8_t parameter, std::uint16_t row_multiplier) {
    return static_cast<std::uint16_t>(row_multiplier * static_cast<std::uint8_t>(10 * parameter));
}

void process_row(machine::Machine& m, std::uint16_t row_multiplier) {
    PlayerState& state = player_state();
    SequencerState& s = state.sequencer;
    const LoadedModule& module = loaded_module();

    if (s.row_counter >= rows_per_pattern) {
        start_next_order_position(s, module);
    }
    // A break is taken after the order step, so one set in row 63 skips an order position.
    if (s.break_pending) {
        s.break_pending = false;
        start_next_order_position(s, module);
    }

    // A braced list reads its cells in order, from channel 0 on.
    const std::array<PatternCell, 4> cells = {read_cell(m, s, 0), read_cell(m, s, 1),
                                              read_cell(m, s, 2), read_cell(m, s, 3)};
    for (int c = 0; c < 4; ++c) {
        ChannelState& ch = state.channels[c];
        const PatternCell& cell = cells[c];
        if (const std::uint8_t sample = cell.sample(); sample != 0) {
            ch.last_sample = sample;
        }
        if (const std::uint16_t step = cell.pitch(); step != 0) {
            start_note(ch, step, module);
        }
    }
    for (const PatternCell& cell : cells) {
        switch (cell.effect()) {
            case Effect::pattern_break:
                s.break_pending = true;
                break;
            case Effect::set_speed:
                s.row_length = row_length_for_speed(cell.parameter(), row_multiplier);
                break;
            default:
                break;
        }
    }

    s.row_pointer = static_cast<std::uint16_t>(s.row_pointer + row_bytes);
    s.row_counter = static_cast<std::uint8_t>(s.row_counter + 1);
    s.row_countdown = s.row_length;
}

}  // namespace pelomar::player
