#pragma once

// The seven data files and the access to the one file that is open at a time.

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace pelomar::machine {

// The names as they are passed to DOS; DOS matches them without regard to case.
namespace data_file {
inline constexpr std::string_view scene1_module = "Pelomar.001";
inline constexpr std::string_view scene2_module = "PeLomar.002";
inline constexpr std::string_view scroller_font = "Pelomar.003";
inline constexpr std::string_view scene1_picture = "Pelomar.004";
inline constexpr std::string_view scene2_picture = "Pelomar.005";
inline constexpr std::string_view scene3_picture = "Pelomar.006";
inline constexpr std::string_view scene3_module = "PeLomar.007";
}  // namespace data_file

inline constexpr std::uint16_t largest_read = 65'535;  // bytes one DOS read takes
inline constexpr std::uint16_t font_file_size = 30'080;

// Called when a data file cannot be opened; it must end the program (it never returns).
using OpenFailureHandler = void (*)(Machine& m, std::string_view name, DosError error);
void set_open_failure_handler(OpenFailureHandler handler);

// Opens the named file read-only and keeps its handle; on failure the handler ends the program.
void open_data_file(Machine& m, std::string_view name);
// Stores the file's size and goes back to its start.
void measure_file(Machine& m);
// Reads the measured file whole, in pieces of 65,535 bytes, each at offset 0 of its own
// 64 KiB segment from `destination` up. At most `limit` bytes are read: a larger file is cut
// there, with one warning on standard error, so that it cannot overwrite what lies above.
void read_whole_file(Machine& m, std::uint16_t destination, std::uint32_t limit);
// One read of exactly 30,080 bytes to segment:offset.
void read_font_file(Machine& m, std::uint16_t segment, std::uint16_t offset);
void rewind_data_file(Machine& m);
void close_data_file(Machine& m);

std::uint16_t data_file_handle();
std::uint32_t data_file_size();
std::uint16_t last_piece_size();
// The bytes that the last `read_whole_file` put into memory: the file's size, or less when the
// file was cut at its limit or a read came back short.
std::uint32_t whole_file_bytes_read();

// Puts the file-access state at its program-start values.
void reset_data_file_state();

}  // namespace pelomar::machine
