#include "machine/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "machine/data_files.h"

namespace pelomar::machine {

namespace {

// A plain file name: no directory, drive or wildcard, not "." or "..".
bool plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
               static_cast<unsigned char>(c) < 0x20;
    });
}

// An exact match first, else the first of the case-insensitive matches in byte order, so that
// the choice never depends on the order in which the host lists the directory.
std::optional<std::string> find_entry(const std::filesystem::path& directory,
                                      std::string_view name) {
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    if (ec) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string candidate = entry.path().filename().string();
        if (candidate == name) {
            return candidate;
        }
        if (same_dos_name(candidate, name) && (!best || candidate < *best)) {
            best = candidate;
        }
    }
    return best;
}

bool inside(const std::filesystem::path& file, const std::filesystem::path& directory) {
    const std::filesystem::path relative = file.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

HostFile::~HostFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::uint64_t HostFile::size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::size_t HostFile::read_at(std::uint64_t position, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

DataDirectory::DataDirectory(std::filesystem::path directory)
    : directory_(directory.empty() ? std::filesystem::path(".") : std::move(directory)) {}

std::optional<std::string> DataDirectory::entry_name(std::string_view name) const {
    name = name.substr(0, name.find('\0'));
    if (!plain_name(name)) {
        return std::nullopt;
    }
    return find_entry(directory_, name);
}

std::variant<std::filesystem::path, DosError> DataDirectory::find(std::string_view name) const {
    const std::optional<std::string> entry = entry_name(name);
    if (!entry) {
        return DosError::FileNotFound;
    }
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(directory_, ec);
    if (ec) {
        return DosError::FileNotFound;
    }
    std::filesystem::path file = std::filesystem::canonical(directory_ / *entry, ec);
    if (ec || !inside(file, base)) {
        return DosError::FileNotFound;
    }
    // Look before opening, so that a device or FIFO is never opened at all.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return DosError::FileNotFound;
    }
    if (!S_ISREG(info.st_mode)) {
        return DosError::AccessDenied;
    }
    return file;
}

std::variant<HostFile, DosError> DataDirectory::open_found(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? DosError::FileNotFound : DosError::AccessDenied;
    }
    HostFile opened(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return DosError::AccessDenied;
    }
    return opened;
}

std::variant<HostFile, DosError> DataDirectory::open(std::string_view name) const {
    const auto found = find(name);
    if (const DosError* error = std::get_if<DosError>(&found)) {
        return *error;
    }
    return open_found(std::get<std::filesystem::path>(found));
}

}  // namespace pelomar::machine
