#include "host/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelomar::host {

namespace {

// The permissions that an ordinary creat() would give: 0666 less the process's umask.
mode_t default_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    discard();
}

std::string OutputFile::create(const std::filesystem::path& path) {
    discard();
    path_ = path;
    failure_.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return "cannot write " + path.string() + ": " + std::strerror(EISDIR);
    }
    in_place_ = false;
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return open_in_place(path);
    }
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string extension = path.extension().string();
    std::string name = (folder / ("." + path.stem().string() + "-XXXXXX" + extension)).string();
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    fchmod(fd, default_file_mode());
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        return "cannot write " + path.string() + ": " + std::strerror(error);
    }
    temporary_ = name;
    buffer_writes();
    return {};
}

std::string OutputFile::open_in_place(const std::filesystem::path& path) {
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) {
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    temporary_ = path;
    in_place_ = true;
    buffer_writes();
    return {};
}

// Sound and traces arrive in blocks of a frame or less: a larger buffer than stdio's own
// saves most of the system calls. (The C library takes the size only with a buffer given.)
void OutputFile::buffer_writes() {
    buffer_.resize(std::size_t{1} << 16);
    std::setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
}

void OutputFile::note_failure() {
    if (failure_.empty()) {
        failure_ = std::strerror(errno != 0 ? errno : EIO);
    }
}

std::string OutputFile::commit() {
    if (!is_open()) {
        return {};
    }
    if (stream_ != nullptr) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
            note_failure();
        }
        if (std::fclose(stream_) != 0) {
            note_failure();
        }
        stream_ = nullptr;
    }
    if (failure_.empty() && !in_place_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        note_failure();
    }
    if (!failure_.empty()) {
        if (!in_place_) {
            unlink(temporary_.c_str());
        }
        temporary_.clear();
        return "cannot write " + path_.string() + ": " + failure_;
    }
    temporary_.clear();
    return {};
}

void OutputFile::close_stream() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void OutputFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        if (!in_place_) {
            unlink(temporary_.c_str());
        }
        temporary_.clear();
    }
}

}  // namespace pelomar::host
