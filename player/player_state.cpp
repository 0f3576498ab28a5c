#include "player/player_state.h"

#include "player/player.h"

namespace pelomar::player {

PlayerState& player_state() {
    static PlayerState state;
    return state;
}

LoadedModule& loaded_module() {
    static LoadedModule module;
    return module;
}

void reset_player_state(std::uint16_t default_row_length) {
    player_state() = PlayerState{};
    player_state().sequencer.row_length = default_row_length;
    loaded_module() = LoadedModule{};
}

void set_row_length(std::uint16_t row_length) {
    player_state().sequencer.row_length = row_length;
}

}  // namespace pelomar::player
