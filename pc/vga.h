#pragma once

// The VGA card as the CPU sees it: its registers behind their ports and its memory behind
// the window at 0xA0000–0xBFFFF. The timing (input status 1) and the scan-out live with the
// owner of the clock; this class holds the state that they read.

#include <array>
#include <cstdint>

#include "machine/memory_map.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_graphics.h"
#include "pc/vga_planes.h"
#include "pc/vga_sequencer.h"

namespace pelomar::pc {

class Vga {
public:
    Vga() = default;
    Vga(const Vga&) = delete;
    Vga& operator=(const Vga&) = delete;

    static bool in_window(std::uint32_t linear) {
        return linear >= machine::video_window_start && linear < machine::video_window_end;
    }

    // Ports 3C0h–3CFh and 3D4h/3D5h; 3DAh is read by the clock's owner (it knows the
    // timing) and only clears the attribute flip-flop here. Other ports are not the VGA's.
    static bool owns_port(std::uint16_t port);
    void write_port(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_port(std::uint16_t port);
    void read_input_status() { attribute_.reset_flip_flop(); }

    // Whether a write at `linear` takes the direct path: plain write mode 0 or 2 into planar
    // memory at 0xA0000.
    bool writes_directly(std::uint32_t linear) const {
        return direct_writes_ && linear >= machine::video_window_start &&
               linear < machine::mono_text_window_start;
    }
    // `count` direct writes of `value` from `linear` on, which writes_directly() allows for
    // each of them.
    void fill_directly(std::uint32_t linear, std::uint8_t value, std::uint16_t count) {
        const auto offset = static_cast<std::uint16_t>(linear - machine::video_window_start);
        for (std::uint16_t i = 0; i < count; ++i) {
            planes_.plain_write(static_cast<std::uint16_t>(offset + i), value,
                                sequencer_.map_mask(), direct_spread_);
        }
    }
    // CPU access to the window; addresses that the memory map leaves out read 0xFF and take
    // no writes.
    void cpu_write(std::uint32_t linear, std::uint8_t value) {
        // The direct path for the writes that the demo makes.
        if (direct_writes_ && linear < machine::mono_text_window_start) {
            planes_.plain_write(static_cast<std::uint16_t>(linear - machine::video_window_start),
                                value, sequencer_.map_mask(), direct_spread_);
            return;
        }
        cpu_write_through_controller(linear, value);
    }
    std::uint8_t cpu_read(std::uint32_t linear);

    // The 16 colours as the display shows them now: pixel value → attribute palette (with
    // the colour plane enable and colour select) → DAC → 0x00RRGGBB.
    const std::array<std::uint32_t, 16>& colours() const;
    // The overscan colour, shown while the palette address source is clear.
    std::uint32_t overscan_colour() const;
    // Moves on whenever a write may have changed colours() or overscan_colour().
    std::uint32_t palette_generation() const { return palette_generation_; }

    const VgaSequencer& sequencer() const { return sequencer_; }
    const VgaGraphics& graphics() const { return graphics_; }
    const VgaAttribute& attribute() const { return attribute_; }
    VgaAttribute& attribute() { return attribute_; }
    const VgaCrtc& crtc() const { return crtc_; }
    const VgaDac& dac() const { return dac_; }
    const VgaPlanes& planes() const { return planes_; }
    VgaPlanes& planes() { return planes_; }
    std::uint8_t misc_output() const { return misc_output_; }

private:
    // Where a window address lands: the plane offset, or none when not decoded.
    bool decode(std::uint32_t linear, std::uint16_t& offset) const;
    void cpu_write_through_controller(std::uint32_t linear, std::uint8_t value);
    void update_direct_writes() {
        direct_spread_ = graphics_.plain_spread_write();
        direct_writes_ = graphics_.memory_map() <= 1 && !sequencer_.odd_even() &&
                         (graphics_.plain_write() || direct_spread_);
    }
    void colours_changed() {
        colours_stale_ = true;
        ++palette_generation_;
    }

    VgaSequencer sequencer_;
    VgaGraphics graphics_;
    VgaAttribute attribute_;
    VgaCrtc crtc_;
    VgaDac dac_;
    VgaPlanes planes_;
    std::uint8_t misc_output_ = 0;
    std::uint8_t feature_control_ = 0;
    std::uint8_t enable_ = 1;  // 3C3h
    // Whether a CPU write at 0xA0000–0xAFFFF goes straight to the planes: plain write mode 0
    // or 2 into planar memory (worked out again at each sequencer or graphics register write).
    bool direct_writes_ = false;
    bool direct_spread_ = false;  // ... in write mode 2
    mutable std::array<std::uint32_t, 16> colours_{};
    mutable bool colours_stale_ = true;
    std::uint32_t palette_generation_ = 1;
};

}  // namespace pelomar::pc
