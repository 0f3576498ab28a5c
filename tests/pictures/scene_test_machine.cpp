#include "tests/pictures/scene_test_machine.h"

#include <algorithm>

namespace pelomar::test {

namespace {

// CRT controller registers 00h-18h as the mode set leaves them for mode 0Dh.
constexpr std::array<std::uint8_t, 25> mode_0d_crtc = {
    0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF};

}  // namespace

SceneTestMachine::SceneTestMachine()
    : keyboard([](std::uint32_t) -> std::uint8_t { return 0; }),
      memory_(1 << 20, 0),
      read_(1 << 20, false) {
    for (auto& p : planes_) {
        p.assign(1 << 16, 0);
    }
    std::copy(mode_0d_crtc.begin(), mode_0d_crtc.end(), crtc_.begin());
}

std::optional<std::uint32_t> SceneTestMachine::highest_read() const {
    for (std::uint32_t a = static_cast<std::uint32_t>(read_.size()); a-- > 0;) {
        if (read_[a]) {
            return a;
        }
    }
    return std::nullopt;
}

void SceneTestMachine::fill_planes(std::uint8_t value) {
    for (auto& p : planes_) {
        std::fill(p.begin(), p.end(), value);
    }
}

void SceneTestMachine::press_escape(std::vector<Hold> holds) {
    keyboard = [holds](std::uint32_t f) -> std::uint8_t {
        std::uint8_t code = 0;
        for (const Hold& h : holds) {
            if (f >= h.from) {
                code = f <= h.to ? machine::escape_make_code : 0x81;
            }
        }
        return code;
    };
}

void SceneTestMachine::tick() {
    ++now_;
    if (stop_after_frame && frame() > *stop_after_frame) {
        throw RunStopped{frame()};
    }
}

void SceneTestMachine::out8(std::uint16_t port, std::uint8_t value) {
    tick();
    writes.push_back({frame(), port, value});
    switch (port) {
        case machine::port::sequencer_index:
            sequencer_index_ = value;
            break;
        case machine::port::sequencer_data:
            if (sequencer_index_ == 0x02) {
                map_mask_ = value & 0x0F;
            }
            break;
        case machine::port::graphics_index:
            graphics_index_ = value;
            break;
        case machine::port::graphics_data:
            if (graphics_index_ == 0x05) {
                write_mode_ = value & 0x03;
            }
            break;
        case machine::port::crtc_index:
            crtc_index_ = value;
            break;
        case machine::port::crtc_data:
            crtc_[crtc_index_] = value;
            break;
        case machine::port::dac_write_index:
            dac_index_ = value;
            dac_component_ = 0;
            break;
        case machine::port::dac_data:
            dac_[dac_index_][dac_component_] = value & 0x3F;
            if (++dac_component_ == 3) {
                dac_component_ = 0;
                ++dac_index_;
            }
            break;
        default:
            break;
    }
}

std::uint8_t SceneTestMachine::in8(std::uint16_t port) {
    tick();
    switch (port) {
        case machine::port::input_status: {
            // The state now; then time moves on to the next edge of the retrace.
            const std::uint64_t into_frame = now_ % frame_us;
            const bool retrace = now_ >= frame_us && into_frame < retrace_us;
            now_ += retrace ? retrace_us - into_frame : frame_us - into_frame;
            if (stop_after_frame && frame() > *stop_after_frame) {
                throw RunStopped{frame()};
            }
            return retrace ? 0x08 : 0x00;
        }
        case machine::port::keyboard_data:
            keyboard_polls.push_back(frame());
            return keyboard(frame());
        case machine::port::crtc_data:
            return crtc_[crtc_index_];
        default:
            return 0xFF;
    }
}

std::uint8_t SceneTestMachine::read_byte(std::uint16_t segment, std::uint16_t offset) {
    const std::uint32_t a = linear(segment, offset);
    if (a >= 0xA0000) {
        return 0;  // video memory is never read back
    }
    read_[a] = true;
    return memory_[a];
}

void SceneTestMachine::write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    const std::uint32_t a = linear(segment, offset);
    if (a < 0xA0000) {
        memory_[a] = value;
        return;
    }
    if (a >= 0xB0000) {
        return;
    }
    const std::uint16_t video = static_cast<std::uint16_t>(a - 0xA0000);
    for (int p = 0; p < 4; ++p) {
        if ((map_mask_ >> p) & 1) {
            // Write mode 2 spreads bit p of the byte over the eight pixels of plane p.
            planes_[p][video] = write_mode_ == 2 ? (((value >> p) & 1) ? 0xFF : 0x00) : value;
        }
    }
}

machine::FileOpenResult SceneTestMachine::file_open(std::string_view) {
    file_pos_ = 0;
    return {true, 5, machine::DosError::None};
}

std::uint16_t SceneTestMachine::file_read(std::uint16_t, std::uint16_t segment,
                                          std::uint16_t offset, std::uint16_t count) {
    std::uint16_t done = 0;
    while (done < count && file_pos_ < file.size()) {
        memory_[linear(segment, static_cast<std::uint16_t>(offset + done))] = file[file_pos_];
        ++file_pos_;
        ++done;
    }
    return done;
}

std::uint32_t SceneTestMachine::file_seek(std::uint16_t, machine::SeekMethod method,
                                          std::int32_t distance) {
    const std::int64_t base = method == machine::SeekMethod::FromEnd       ? file.size()
                              : method == machine::SeekMethod::FromCurrent ? file_pos_
                                                                           : 0;
    file_pos_ = static_cast<std::uint32_t>(std::max<std::int64_t>(0, base + distance));
    return file_pos_;
}

std::vector<PortWrite> writes_in_frame(const std::vector<PortWrite>& writes, std::uint32_t frame) {
    // The writes are in time order, so a frame's writes are one stretch.
    const auto first = std::partition_point(
        writes.begin(), writes.end(), [frame](const PortWrite& w) { return w.frame < frame; });
    const auto last = std::partition_point(
        first, writes.end(), [frame](const PortWrite& w) { return w.frame == frame; });
    return {first, last};
}

std::vector<std::array<std::uint8_t, 2>> crtc_writes_in_frame(const std::vector<PortWrite>& writes,
                                                              std::uint32_t frame) {
    std::vector<std::array<std::uint8_t, 2>> out;
    std::uint8_t index = 0;
    for (const PortWrite& w : writes_in_frame(writes, frame)) {
        if (w.port == machine::port::crtc_index) {
            index = w.value;
        } else if (w.port == machine::port::crtc_data) {
            out.push_back({index, w.value});
        }
    }
    return out;
}

std::vector<std::uint16_t> start_addresses_in_frame(const std::vector<PortWrite>& writes,
                                                    std::uint32_t frame) {
    std::vector<std::uint16_t> out;
    const auto crtc = crtc_writes_in_frame(writes, frame);
    for (std::size_t i = 0; i + 1 < crtc.size(); ++i) {
        if (crtc[i][0] == 0x0D && crtc[i + 1][0] == 0x0C) {
            out.push_back(static_cast<std::uint16_t>(crtc[i][1] | (crtc[i + 1][1] << 8)));
            ++i;
        }
    }
    return out;
}

std::vector<std::array<std::uint8_t, 4>> dac_writes_in_frame(const std::vector<PortWrite>& writes,
                                                             std::uint32_t frame) {
    std::vector<std::array<std::uint8_t, 4>> out;
    int component = 3;  // of the entry being written; 3 when none is open
    for (const PortWrite& w : writes_in_frame(writes, frame)) {
        if (w.port == machine::port::dac_write_index) {
            out.push_back({w.value, 0, 0, 0});
            component = 0;
        } else if (w.port == machine::port::dac_data && component < 3) {
            out.back()[1 + component] = w.value;
            ++component;
        }
    }
    return out;
}

}  // namespace pelomar::test
