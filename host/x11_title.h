#pragma once

// The window's title in UTF-8, whatever the locale.
//
// SDL's X11 driver writes _NET_WM_NAME, the title that window managers and window lists show,
// only when Xlib converts the whole title into the character set of the current locale
// (Xutf8TextListToTextProperty must return Success), and WM_NAME typed as Latin-1 but holding
// the title in the character set that the environment's locale variables name. The program
// keeps the C locale, whose character set for Xlib is Latin-1: a title with "—" then never
// reaches _NET_WM_NAME (Xlib counts one character that it could not convert), and under a
// UTF-8 environment WM_NAME holds UTF-8 bytes read as Latin-1. So on X11 both are written
// here as the conventions define them: _NET_WM_NAME as UTF8_STRING, WM_NAME as STRING in
// Latin-1, the characters beyond it transliterated ("—" as "--").

#include <string>

struct SDL_Window;

namespace pelomar::host {

// Sets the title through SDL, then on X11 both properties as above.
void set_window_title(SDL_Window* window, const std::string& utf8);

// The title as WM_NAME holds it: Latin-1, the characters beyond it transliterated.
std::string latin1_title(const std::string& utf8);

}  // namespace pelomar::host
