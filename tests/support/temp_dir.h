#pragma once

// A directory of its own for one test, removed again afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelomar::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file into the directory and returns its path.
    std::filesystem::path write(const std::string& name,
                                const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace pelomar::test
