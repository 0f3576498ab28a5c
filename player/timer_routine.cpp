#include "player/timer_routine.h"

#include "player/player_state.h"
#include "player/sequencer.h"

namespace pelomar::player {

namespace {

// The byte at the channel's position, taken before the channel moves on. A channel with
// fewer than 5 bytes left holds its byte: one interrupt moves at most 4 bytes, so a
// channel never runs past the end of its sample.
inline std::uint8_t take_and_advance(machine::Machine& m, ChannelState& ch) {
    const std::uint8_t byte = m.read_byte(ch.position.bank, ch.position.offset);
    if (ch.remaining >= 5) {
        const auto t = static_cast<std::uint16_t>(ch.fraction + ch.step);
        ch.fraction = static_cast<std::uint8_t>(t & 0xFF);
        const auto advance = static_cast<std::uint16_t>(t >> 8);
        ch.remaining = static_cast<std::uint16_t>(ch.remaining - advance);
        ch.position.offset = static_cast<std::uint16_t>(ch.position.offset + advance);
    }
    return byte;
}

template <class Device>
struct DeviceOutput;

template <>
struct DeviceOutput<LptDac> {
    static constexpr std::uint16_t row_multiplier = 20;
    static void send(machine::Machine& m, std::uint16_t sum) {
        m.write_lpt_data(player_state().lpt_port, static_cast<std::uint8_t>(sum >> 2));
    }
};

template <>
struct DeviceOutput<Speaker> {
    static constexpr std::uint16_t row_multiplier = 24;
    // Mode 0: the speaker goes low at the control word and high again when the count runs out.
    static void send(machine::Machine& m, std::uint16_t sum) {
        m.set_timer2_count(static_cast<std::uint16_t>(sum >> 3));
    }
};

}  // namespace

template <class Device>
void player_tick(machine::Machine& m) {
    PlayerState& state = player_state();
    auto sum = static_cast<std::uint16_t>(take_and_advance(m, state.channels[0]));
    sum = static_cast<std::uint16_t>(sum + take_and_advance(m, state.channels[1]));
    sum = static_cast<std::uint16_t>(sum + take_and_advance(m, state.channels[2]));
    sum = static_cast<std::uint16_t>(sum + take_and_advance(m, state.channels[3]));
    DeviceOutput<Device>::send(m, sum);

    SequencerState& s = state.sequencer;
    s.row_countdown = static_cast<std::uint16_t>(s.row_countdown - 1);
    if (s.row_countdown == 0) {
        process_row(m, DeviceOutput<Device>::row_multiplier);
    }
    m.end_of_interrupt();  // the previous handler is not called
}

template void player_tick<LptDac>(machine::Machine& m);
template void player_tick<Speaker>(machine::Machine& m);

}  // namespace pelomar::player
