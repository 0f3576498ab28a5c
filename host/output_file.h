#pragma once

// A file that appears at its path only when it is complete. It is written under a temporary
// name in the same folder (so that the final rename stays on one file system and cannot be
// seen half done) and renamed over the path by commit(); a failed or abandoned file is
// removed, leaving whatever was at the path before untouched.
//
// A path that names something other than a regular file (a device such as /dev/null, a named
// pipe) is written in place: a rename would put a file where the device was.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pelomar::host {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the temporary file beside `path` and opens it for writing. The temporary name
    // keeps the path's extension, for programs that choose a format by it. Returns an error
    // naming the path and the system's reason, empty on success.
    std::string create(const std::filesystem::path& path);
    std::FILE* stream() const { return stream_; }
    const std::filesystem::path& path() const { return path_; }
    // Where the bytes go until commit(): the temporary file, or the path itself when it is
    // written in place.
    const std::filesystem::path& temporary_path() const { return temporary_; }
    bool is_open() const { return !temporary_.empty(); }
    // Closes this process's handle but keeps the file, for another program to write it.
    void close_stream();

    // Notes a failed write (from errno) unless one is noted already; the first reason wins.
    void note_failure();
    bool failed() const { return !failure_.empty(); }

    // Closes the file and renames it to its path; on any failure, noted or met now, removes
    // it and returns "cannot write PATH: REASON". Empty on success.
    std::string commit();
    // Closes the file and removes it.
    void discard();

private:
    std::string open_in_place(const std::filesystem::path& path);
    void buffer_writes();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
    std::string failure_;       // the system's reason for the first failure
    bool in_place_ = false;     // the path is not a regular file: no temporary, no rename
    std::vector<char> buffer_;  // the stream's buffer, for as long as it is open
};

}  // namespace pelomar::host
