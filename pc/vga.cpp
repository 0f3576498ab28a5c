#include "pc/vga.h"

#include "machine/hardware.h"
#include "machine/memory_map.h"

namespace pelomar::pc {

using machine::colour_text_window_start;
using machine::mono_text_window_start;
using machine::video_window_start;
namespace port = machine::port;
namespace attribute = machine::attribute;

bool Vga::owns_port(std::uint16_t port) {
    return (port >= port::vga_first && port <= port::vga_last) || port == port::crtc_index ||
           port == port::crtc_data || port == port::input_status;
}

void Vga::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case port::attribute_index:
            if (attribute_.write(value)) {
                colours_changed();
            }
            break;
        case port::misc_output_write:
            misc_output_ = value;
            break;
        case port::video_enable:
            enable_ = value;
            break;
        case port::sequencer_index:
            sequencer_.write_index(value);
            break;
        case port::sequencer_data:
            sequencer_.write_data(value);
            update_direct_writes();
            break;
        case port::dac_mask:
            dac_.write_mask(value);
            colours_changed();
            break;
        case port::dac_read_index:
            dac_.read_index(value);
            break;
        case port::dac_write_index:
            dac_.write_index(value);
            break;
        case port::dac_data:
            dac_.write_data(value);
            colours_changed();
            break;
        case port::graphics_index:
            graphics_.write_index(value);
            break;
        case port::graphics_data:
            graphics_.write_data(value);
            update_direct_writes();
            break;
        case port::crtc_index:
            crtc_.write_index(value);
            break;
        case port::crtc_data:
            crtc_.write_data(value);
            break;
        case port::feature_control_write:
            feature_control_ = value;
            break;
        default:
            break;
    }
}

std::uint8_t Vga::read_port(std::uint16_t port) {
    switch (port) {
        case port::attribute_index:
            return attribute_.read_index();
        case port::attribute_read:
            return attribute_.read_data();
        case port::input_status_0:
            return 0x10;  // input status 0: switch sense high, no interrupt pending
        case port::video_enable:
            return enable_;
        case port::sequencer_index:
            return sequencer_.index();
        case port::sequencer_data:
            return sequencer_.read_data();
        case port::dac_mask:
            return dac_.mask();
        case port::dac_read_index:
            return dac_.state();
        case port::dac_write_index:
            return dac_.write_index_value();
        case port::dac_data:
            return dac_.read_data();
        case port::feature_control_read:
            return feature_control_;
        case port::misc_output_read:
            return misc_output_;
        case port::graphics_index:
            return graphics_.index();
        case port::graphics_data:
            return graphics_.read_data();
        case port::crtc_index:
            return crtc_.index();
        case port::crtc_data:
            return crtc_.read_data();
        default:
            return 0xFF;
    }
}

bool Vga::decode(std::uint32_t linear, std::uint16_t& offset) const {
    switch (graphics_.memory_map()) {
        case 0:
            offset = static_cast<std::uint16_t>(linear - video_window_start);
            return true;
        case 1:
            offset = static_cast<std::uint16_t>(linear - video_window_start);
            return linear < mono_text_window_start;
        case 2:
            offset = static_cast<std::uint16_t>(linear - mono_text_window_start);
            return linear >= mono_text_window_start && linear < colour_text_window_start;
        default:
            offset = static_cast<std::uint16_t>(linear - colour_text_window_start);
            return linear >= colour_text_window_start;
    }
}

// In odd/even mode (text) the CPU's even bytes, the characters, go to plane 0 and its odd
// bytes, the attributes, to plane 1, both at the even plane offset; the text scan-out reads
// them there.
void Vga::cpu_write_through_controller(std::uint32_t linear, std::uint8_t value) {
    std::uint16_t offset = 0;
    if (!decode(linear, offset)) {
        return;
    }
    if (sequencer_.odd_even()) {
        const int parity = offset & 1;
        const auto even = static_cast<std::uint16_t>(offset & ~1u);
        for (int p = parity; p < 4; p += 2) {
            if ((sequencer_.map_mask() >> p & 1) != 0) {
                planes_.write(p, even, value);
            }
        }
        return;
    }
    planes_.cpu_write(offset, value, sequencer_.map_mask(), graphics_);
}

std::uint8_t Vga::cpu_read(std::uint32_t linear) {
    std::uint16_t offset = 0;
    if (!decode(linear, offset)) {
        return 0xFF;
    }
    if (sequencer_.odd_even()) {
        return planes_.plane(offset & 1)[offset & ~1u];
    }
    return planes_.cpu_read(offset, graphics_);
}

const std::array<std::uint32_t, 16>& Vga::colours() const {
    if (colours_stale_) {
        const std::uint8_t enable = attribute_.reg(attribute::plane_enable) & 0x0F;
        const std::uint8_t select = attribute_.reg(attribute::colour_select);
        const bool p54_select = (attribute_.reg(attribute::mode_control) & 0x80) != 0;
        for (int c = 0; c < 16; ++c) {
            std::uint8_t index = attribute_.reg(c & enable) & 0x3F;
            if (p54_select) {
                index = static_cast<std::uint8_t>((index & 0x0F) | (select & 0x03) << 4);
            }
            index = static_cast<std::uint8_t>(index | (select & 0x0C) << 4);
            colours_[c] = dac_.rgb(index);
        }
        colours_stale_ = false;
    }
    return colours_;
}

std::uint32_t Vga::overscan_colour() const {
    return dac_.rgb(attribute_.reg(attribute::overscan));
}

}  // namespace pelomar::pc
