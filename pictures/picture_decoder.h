#pragma once

// Where the decoder finds the picture file, and how much of that memory it may read.

#include <cstdint>

namespace pelomar::pictures {

// The file lies in pieces of 65,535 bytes, each at offset 0 of its own 64 KiB segment, from
// paragraph 0x4000 up; offset 0xFFFF of a segment never holds file data.
inline constexpr std::uint16_t picture_buffer = 0x4000;  // paragraph
inline constexpr std::uint16_t segment_step = 0x1000;    // paragraphs from piece to piece
inline constexpr std::uint16_t piece_bytes = 65'535;
inline constexpr std::uint16_t header_bytes = 128;  // never read
// Six pieces fit below video memory at paragraph 0xA000; nothing above is ever read.
inline constexpr std::uint32_t picture_buffer_capacity = 6U * piece_bytes;

// The number of file bytes, header included, that the decoder may take: what the last
// whole-file read put into memory, and no more than the buffer holds.
std::uint32_t picture_bytes_available();

}  // namespace pelomar::pictures
