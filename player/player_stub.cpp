#include "player/player.h"

// Placeholder operations until the module player lands: each has no effect.
namespace pelomar::player {

void load_module(machine::Machine&) {}
void install_player(machine::Machine&) {}
void remove_player(machine::Machine&) {}
void reset_player_state(std::uint16_t) {}
void set_row_length(std::uint16_t) {}

}  // namespace pelomar::player
