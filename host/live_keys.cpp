#include "host/live_keys.h"

namespace pelomar::host {

std::string pc_key_name(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return "esc";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "enter";
        case SDLK_SPACE:
            return "space";
        case SDLK_TAB:
            return "tab";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_MINUS:
            return "minus";
        case SDLK_EQUALS:
            return "equals";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_HOME:
            return "home";
        case SDLK_END:
            return "end";
        case SDLK_PAGEUP:
            return "pgup";
        case SDLK_PAGEDOWN:
            return "pgdn";
        case SDLK_INSERT:
            return "insert";
        case SDLK_DELETE:
            return "delete";
        case SDLK_F12:
            return "f12";
        default:
            break;
    }
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9)) {
        return std::string(1, static_cast<char>(key));
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return std::string(1, static_cast<char>('1' + (key - SDLK_KP_1)));
    }
    if (key == SDLK_KP_0) {
        return "0";
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return "f" + std::to_string(1 + (key - SDLK_F1));
    }
    return {};
}

// Whether a key pressed with these modifiers is one of the window's own: F11 and Alt+Enter
// (full screen), Alt+Pause and Ctrl+P (pause; Ctrl+P for keyboards without Pause, a key that
// the demo never reads: its prompt takes any key but 1 and 2 as the speaker, and this one never
// gets there), Ctrl+F5 (screenshot), Ctrl+Alt+F5 or Ctrl+Shift+F5 (video), Ctrl+F6 (WAV),
// Ctrl+F9 (quit).
bool window_key(SDL_Keycode key, bool alt, bool ctrl) {
    return (key == SDLK_F11 && !alt && !ctrl) ||
           (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) || (alt && key == SDLK_PAUSE) ||
           (ctrl && (key == SDLK_p || key == SDLK_F5 || key == SDLK_F6 || key == SDLK_F9));
}

}  // namespace pelomar::host
