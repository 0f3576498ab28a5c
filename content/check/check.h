#pragma once

// The checker of a directory of data files: it reads the seven files (their names matched
// without regard to case) and tells, file by file, what it found, how it stands against the
// demo's limits and what the demo will do with it.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "content/formats/number_text.h"

namespace pelomar::content {

// The folder that `check` examines, in both programs: the one named, else the current one.
// `error` is empty when it is a directory, else the line that refuses it.
struct CheckFolder {
    std::filesystem::path path;  // absolute, as the report names it
    std::string error;
};
CheckFolder check_folder(const std::string& named);

// Prints the findings to `out`, starting with the folder's name; returns 0 when every file will
// play as intended, 1 when any would not (missing, too large, samples outside the banks, notes the
// player can not play, a short font, ...). Warnings about things the demo ignores do not change the
// status.
int check_directory(const std::filesystem::path& dir, std::ostream& out);

// What one file's check found; the lines go to the stream.
class CheckReport {
public:
    explicit CheckReport(std::ostream& out) : out_(out) {}
    void info(const std::string& line);
    void warning(const std::string& line);
    void error(const std::string& line);
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

private:
    std::ostream& out_;
    int errors_ = 0;
    int warnings_ = 0;
};

// The start of a file, as far as the demo can read it and a byte more, and the size of the
// whole file, which may be far larger.
struct FileStart {
    FileStart(std::span<const std::uint8_t> whole) : bytes(whole), size(whole.size()) {}
    FileStart(const std::vector<std::uint8_t>& whole) : FileStart(std::span(whole)) {}
    FileStart(std::span<const std::uint8_t> start, std::uint64_t file_size)
        : bytes(start), size(file_size) {}

    std::span<const std::uint8_t> bytes;
    std::uint64_t size;  // bytes
};

// The most that a module's header can lay out: the header, 256 patterns and 31 samples of
// the longest length (65,535 words). The checker reads no module further.
inline constexpr std::uint32_t largest_module_layout = 1084 + 256 * 1024 + 31 * (2 * 65'535);

void check_module(FileStart file, CheckReport& report);
void check_picture(FileStart file, int scene, CheckReport& report);
void check_font(FileStart file, CheckReport& report);

}  // namespace pelomar::content
