#pragma once

// The live window's keyboard: the SDL keys that are the PC's, by their key-script names, and
// the ones that the window keeps for itself.

#include <SDL_keycode.h>

#include <string>

namespace pelomar::host {

// The key-script name of the PC key for an SDL key; empty for a key that has none.
std::string pc_key_name(SDL_Keycode key);

// Whether a key pressed with these modifiers is one of the window's own: F11 and Alt+Enter
// (full screen), Alt+Pause and Ctrl+P (pause), Ctrl+F5 (screenshot), Ctrl+Alt+F5 or
// Ctrl+Shift+F5 (video), Ctrl+F6 (WAV), Ctrl+F9 (quit).
bool window_key(SDL_Keycode key, bool alt, bool ctrl);

}  // namespace pelomar::host
