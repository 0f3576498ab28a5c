#pragma once

// The files of the data directory as the demo's DOS sees them, on the host. A name is looked
// up in that directory without regard to case; a name with a path separator, a drive, a
// wildcard, "." or "..", or one whose file resolves outside the directory, is not found.
// Only regular files open, read-only, and opening never blocks. Host-side only: the DOS build
// does not compile it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "machine/machine.h"

namespace pelomar::machine {

// DOS keeps a file's position and size as 32 bits; a larger host file measures as this.
inline constexpr std::uint32_t largest_file_position = 0xFFFF'FFFF;

// A read-only host file; closed when it goes.
class HostFile {
public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile();
    HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // The file's size now, in bytes (0 if it cannot be had).
    std::uint64_t size() const;
    // Reads up to out.size() bytes from `position`; returns the count read (short at the end
    // of the file or on a read error).
    std::size_t read_at(std::uint64_t position, std::span<std::uint8_t> out) const;

private:
    int fd_;
};

class DataDirectory {
public:
    explicit DataDirectory(std::filesystem::path directory);

    // The directory entry that `name` names (an exact match first, else the first of the
    // case-insensitive matches in byte order), whether or not it would open. A name ends at
    // its first NUL, as DOS reads it.
    std::optional<std::string> entry_name(std::string_view name) const;

    // The file that `name` names, resolved inside the directory, or why it cannot be opened
    // (FileNotFound; AccessDenied for what is not a regular file). Nothing is opened yet.
    std::variant<std::filesystem::path, DosError> find(std::string_view name) const;

    // Opens what `find` returned; the file is looked at again once open, in case the entry
    // changed in between.
    static std::variant<HostFile, DosError> open_found(const std::filesystem::path& file);
    // `find` and `open_found` in one.
    std::variant<HostFile, DosError> open(std::string_view name) const;

private:
    std::filesystem::path directory_;
};

}  // namespace pelomar::machine
