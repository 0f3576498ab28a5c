#pragma once

// The demo's memory map: the fixed areas above the program, as paragraphs, and video memory.
// The program lies below paragraph 0x3800 and takes less than 32 KiB, so it ends below the
// first area. The areas overlap: the picture buffer may reach up to video memory, so a
// picture is decoded before anything else is loaded over it (scene 2), or is read after the
// module and limited to the two segments below the pattern area (scenes 1 and 3).

#include <cstdint>

namespace pelomar::machine {

// 1 MiB of conventional memory; real-mode addresses wrap at its end, as on a PC with A20 off.
inline constexpr std::uint32_t memory_bytes = 1U << 20;

// The linear address of segment:offset.
constexpr std::uint32_t linear_address(std::uint16_t segment, std::uint16_t offset) {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (memory_bytes - 1);
}

// Paragraphs from one 64 KiB segment to the next.
inline constexpr std::uint16_t segment_step = 0x1000;

// A whole picture file, in pieces of 65,535 bytes (one DOS read each), each at offset 0 of
// its own segment from here up; offset 0xFFFF of a segment never holds file data. Six
// pieces fit below video memory; nothing above is ever read.
inline constexpr std::uint16_t picture_buffer = 0x4000;
inline constexpr std::uint16_t picture_piece_bytes = 65'535;
inline constexpr std::uint32_t picture_buffer_capacity = 6U * picture_piece_bytes;

// The scroller's font, 30,080 bytes at offset 0.
inline constexpr std::uint16_t font_buffer = 0x5000;

// One segment of converted patterns, pattern p at byte p × 1024.
inline constexpr std::uint16_t pattern_area = 0x6000;

// Three segments ("banks") of unsigned sample bytes, up to video memory.
inline constexpr std::uint16_t first_sample_bank = 0x7000;
inline constexpr std::uint16_t last_sample_bank = 0x9000;

// Four planes of 64 KiB behind the sequencer's map mask and the graphics controller.
inline constexpr std::uint16_t video_segment = 0xA000;

// The addresses that belong to the video card, from where conventional memory ends: the
// graphics window, the monochrome text window and the colour text window, which the
// graphics controller's memory map selects among.
inline constexpr std::uint32_t video_window_start = 0xA0000;
inline constexpr std::uint32_t mono_text_window_start = 0xB0000;
inline constexpr std::uint32_t colour_text_window_start = 0xB8000;
inline constexpr std::uint32_t video_window_end = 0xC0000;  // one past
// The colour text window's paragraph: the text mode's characters and attributes.
inline constexpr std::uint16_t colour_text_segment = colour_text_window_start >> 4;

}  // namespace pelomar::machine
