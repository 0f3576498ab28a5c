#include "host/x11_title.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <iconv.h>

#include <cerrno>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pelomar::host {

std::string latin1_title(const std::string& utf8) {
    const iconv_t cd = iconv_open("ISO-8859-1//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8;
    }
    // Transliteration writes at most a few bytes for each one read.
    std::vector<char> out(4 * utf8.size() + 4);
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* to = out.data();
    std::size_t out_left = out.size();
    // A character with no transliteration becomes '?'; so does a byte that is not UTF-8.
    while (in_left > 0 &&
           iconv(cd, &in, &in_left, &to, &out_left) == static_cast<std::size_t>(-1) &&
           errno != E2BIG && out_left > 0) {
        *to++ = '?';
        --out_left;
        ++in;
        --in_left;
    }
    iconv_close(cd);
    return std::string(out.data(), to);
}

void set_window_title(SDL_Window* window, const std::string& utf8) {
    SDL_SetWindowTitle(window, utf8.c_str());
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const ::Window x_window = info.info.x11.window;
    const std::string latin1 = latin1_title(utf8);
    XChangeProperty(display, x_window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XChangeProperty(display, x_window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
    XFlush(display);
#endif
}

}  // namespace pelomar::host
