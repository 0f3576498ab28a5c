#pragma once

// DOS file handles on the files of the data directory (machine/data_directory.h finds and
// opens them). User handles run from 5 to 19.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/data_directory.h"
#include "machine/machine.h"

namespace pelomar::pc {

class DosFiles {
public:
    static constexpr std::uint16_t first_handle = 5;
    static constexpr int handle_count = 15;
    static constexpr std::uint32_t largest_position = machine::largest_file_position;

    explicit DosFiles(std::filesystem::path directory);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    machine::FileOpenResult open(std::string_view name);
    // The directory entry that `open` looks at for `name` (an exact match first, else the
    // first of the case-insensitive matches in byte order), whether or not it would open.
    std::optional<std::string> entry_name(std::string_view name) const;
    // Reads up to out.size() bytes from the handle's position; returns the count read
    // (0 for an invalid handle, at the end of the file, or on a read error).
    std::size_t read(std::uint16_t handle, std::span<std::uint8_t> out);
    // Moves the position; DOS keeps it as 32 bits, so a negative result wraps, and one past
    // the top (the end of a file of 4 GiB or more) stays at `largest_position`. Returns the
    // new position (0 for an invalid handle).
    std::uint32_t seek(std::uint16_t handle, machine::SeekMethod method, std::int32_t distance);
    // The handle's position (0 for an invalid handle).
    std::uint32_t position(std::uint16_t handle) const;
    void close(std::uint16_t handle);
    void close_all();
    int open_count() const;

private:
    struct Handle {
        std::optional<machine::HostFile> file;
        std::uint32_t position = 0;
    };
    Handle* find(std::uint16_t handle);
    const Handle* find(std::uint16_t handle) const;

    machine::DataDirectory directory_;
    std::vector<Handle> handles_;
};

}  // namespace pelomar::pc
