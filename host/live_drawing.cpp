// The live window's drawing: the picture scaled into the window's 4:3 area, by the renderer
// or, where the renderer would draw in software anyway, straight into the window's pixels.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "host/live.h"
#include "host/live_window.h"

namespace pelomar::host {

namespace {

// The largest 4:3 rectangle in the middle of an area.
SDL_Rect four_by_three(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    if (w * 3 > h * 4) {
        r.w = h * 4 / 3;
        r.x = (w - r.w) / 2;
    } else {
        r.h = w * 3 / 4;
        r.y = (h - r.h) / 2;
    }
    return r;
}

}  // namespace

bool draws_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::string_view(info.name).rfind("opengl", 0) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* name = get_string(gl_renderer);
    const std::string_view gl = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    for (const std::string_view rasterizer : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (gl.find(rasterizer) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void LiveFrontEnd::draw() {
    Window& w = *window_;
    if (w.software) {
        draw_in_software();
        return;
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    const SDL_Rect area = four_by_three(out_w, out_h);
    SDL_Texture* source = w.shown_is_native ? w.native : w.full;
    const int src_w = w.shown_is_native ? 320 : pc::Image::width;
    const int src_h = w.shown_is_native ? 200 : pc::Image::height;
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    Scale scale = options_.scale;
    const int kx = std::max(1, area.w / src_w);
    const int ky = std::max(1, area.h / src_h);
    if (scale == Scale::sharp && kx * src_w == area.w && ky * src_h == area.h) {
        scale = Scale::nearest;  // whole pixels fill the area exactly
    }
    if (scale == Scale::sharp) {
        if (w.between == nullptr || w.between_w != kx * src_w || w.between_h != ky * src_h) {
            if (w.between != nullptr) {
                SDL_DestroyTexture(w.between);
            }
            w.between_w = kx * src_w;
            w.between_h = ky * src_h;
            w.between = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_TARGET, w.between_w, w.between_h);
        }
        if (w.between != nullptr && SDL_SetRenderTarget(w.renderer, w.between) == 0) {
            SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
            SDL_RenderCopy(w.renderer, source, nullptr, nullptr);
            SDL_SetRenderTarget(w.renderer, nullptr);
            SDL_SetTextureScaleMode(w.between, SDL_ScaleModeLinear);
            SDL_RenderCopy(w.renderer, w.between, nullptr, &area);
            SDL_RenderPresent(w.renderer);
            return;
        }
        scale = Scale::smooth;  // no render targets: bilinear all the way
    }
    SDL_SetTextureScaleMode(source,
                            scale == Scale::nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(w.renderer, source, nullptr, &area);
    SDL_RenderPresent(w.renderer);
}

// The picture scaled here straight into the window's pixels, with black bars around the
// 4:3 area.
void LiveFrontEnd::draw_in_software() {
    Window& w = *window_;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (surface == nullptr) {
        return;
    }
    const SDL_Rect area = four_by_three(surface->w, surface->h);
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    const SDL_Rect bars[] = {{0, 0, surface->w, area.y},
                             {0, area.y + area.h, surface->w, surface->h - area.y - area.h},
                             {0, area.y, area.x, area.h},
                             {area.x + area.w, area.y, surface->w - area.x - area.w, area.h}};
    if (direct) {
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * 4;
        w.scaler.scale(w.shown.pixels.data(), w.shown.width, w.shown.height,
                       reinterpret_cast<std::uint32_t*>(pixels), area.w, area.h, surface->pitch / 4,
                       options_.scale);
    } else {
        w.scaled_pixels.resize(static_cast<std::size_t>(area.w) * area.h);
        w.scaler.scale(w.shown.pixels.data(), w.shown.width, w.shown.height, w.scaled_pixels.data(),
                       area.w, area.h, area.w, options_.scale);
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGB888, w.scaled_pixels.data(),
                          area.w * 4, surface->format->format, pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (w.redraw) {
        for (const SDL_Rect& bar : bars) {
            if (bar.w > 0 && bar.h > 0) {
                SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
            }
        }
        SDL_UpdateWindowSurface(w.window);
    } else {
        SDL_UpdateWindowSurfaceRects(w.window, &area, 1);
    }
}

}  // namespace pelomar::host
