#include <variant>

#include "player/output_profile.h"
#include "player/player.h"
#include "player/player_state.h"
#include "player/timer_routine.h"

namespace pelomar::player {

namespace {

// Program-start values of a scene: the first interrupt starts order position 1 at row 0.
// Row length, break flag, row pointer and each channel's sample, step, fraction and position
// carry over from the previous scene.
void reset_sequencer(PlayerState& state) {
    state.sequencer.order_position = 1;
    state.sequencer.row_countdown = 1;
    state.sequencer.row_counter = 64;
    for (ChannelState& ch : state.channels) {
        ch.remaining = 0;
    }
}

}  // namespace

void install_player(machine::Machine& m) {
    PlayerState& state = player_state();
    const OutputSettings& settings = output_settings();
    const bool speaker = std::holds_alternative<Speaker>(settings.device);

    const machine::InterruptRoutine previous = m.get_vector(machine::timer_interrupt_vector);
    if (speaker) {
        state.saved_speaker_control = m.read_speaker_control();
        m.write_speaker_control(static_cast<std::uint8_t>(state.saved_speaker_control |
                                                          machine::speaker_bits::sounding));
    }
    state.saved_timer_vector = previous;
    reset_sequencer(state);
    if (const auto* dac = std::get_if<LptDac>(&settings.device)) {
        state.lpt_port = dac->lpt_port;
    }
    // The vector is set while the timer still runs at the system's rate; the sequencer state
    // is complete before it.
    m.set_vector(machine::timer_interrupt_vector,
                 speaker ? &player_tick<Speaker> : &player_tick<LptDac>);
    m.disable_interrupts();
    m.set_timer0_divisor(settings.profile.timer_divisor);
    m.enable_interrupts();
}

void remove_player(machine::Machine& m) {
    const PlayerState& state = player_state();
    // Divisor 65,535, not 0 (which the timer takes as 65,536).
    m.disable_interrupts();
    m.set_timer0_divisor(machine::largest_timer_divisor);
    m.enable_interrupts();
    m.set_vector(machine::timer_interrupt_vector, state.saved_timer_vector);
    if (uses_speaker()) {
        m.write_speaker_control(state.saved_speaker_control);
    }
}

}  // namespace pelomar::player
