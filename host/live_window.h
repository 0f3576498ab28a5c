#pragma once

// What the live window's own thread holds: the SDL window, its renderer and textures, the
// audio device and the picture on screen. Shared by the window's loop and its drawing.

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/live.h"
#include "host/live_picture.h"
#include "host/picture_scaler.h"

namespace pelomar::host {

struct LiveFrontEnd::Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* native = nullptr;   // 320 × 200
    SDL_Texture* full = nullptr;     // 640 × 400
    SDL_Texture* between = nullptr;  // the whole-pixel enlargement of sharp scaling
    bool software = false;           // no renderer: the picture is scaled into the window here
    std::vector<std::uint32_t> scaled_pixels;  // in software, for a window not of 32 bits
    PictureScaler scaler;
    int between_w = 0, between_h = 0;
    SDL_AudioDeviceID audio = 0;
    bool video_open = false;

    Picture shown;  // the picture on screen
    bool shown_is_native = false;
    bool redraw = true;
    double last_motion = 0.0;
    bool pointer_shown = true;
    std::set<SDL_Keycode> kept_keys;  // pressed as the window's own keys, not yet released
    std::string title;
    // Without a sound device the host's clock stands in for the device's.
    double silent_origin = 0.0;
    std::uint64_t silent_taken = 0;

    ~Window() {
        if (audio != 0) {
            SDL_CloseAudioDevice(audio);
        }
        for (SDL_Texture* t : {between, full, native}) {
            if (t != nullptr) {
                SDL_DestroyTexture(t);
            }
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (video_open) {
            SDL_Quit();
        }
    }
};

// Whether the renderer draws with the processor: SDL's software renderer, or OpenGL by a
// software rasterizer (Mesa's llvmpipe or softpipe, as on a virtual X server).
bool draws_in_software(SDL_Renderer* renderer);

}  // namespace pelomar::host
