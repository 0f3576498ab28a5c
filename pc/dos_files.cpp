#include "pc/dos_files.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pelomar::pc {

namespace {

using machine::DosError;
using machine::FileOpenResult;

FileOpenResult failure(DosError error) {
    return {false, 0, error};
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path directory)
    : directory_(std::move(directory)), handles_(handle_count) {}

DosFiles::~DosFiles() {
    close_all();
}

std::optional<std::string> DosFiles::entry_name(std::string_view name) const {
    return directory_.entry_name(name);
}

FileOpenResult DosFiles::open(std::string_view name) {
    const auto found = directory_.find(name);
    if (const DosError* error = std::get_if<DosError>(&found)) {
        return failure(*error);
    }
    const auto free_slot =
        std::find_if(handles_.begin(), handles_.end(), [](const Handle& h) { return !h.file; });
    if (free_slot == handles_.end()) {
        return failure(DosError::TooManyOpenFiles);
    }
    auto opened = machine::DataDirectory::open_found(std::get<std::filesystem::path>(found));
    if (const DosError* error = std::get_if<DosError>(&opened)) {
        return failure(*error);
    }
    *free_slot = Handle{std::move(std::get<machine::HostFile>(opened)), 0};
    return {true, static_cast<std::uint16_t>(first_handle + (free_slot - handles_.begin())),
            DosError::None};
}

const DosFiles::Handle* DosFiles::find(std::uint16_t handle) const {
    if (handle < first_handle || handle >= first_handle + handle_count) {
        return nullptr;
    }
    const Handle& h = handles_[handle - first_handle];
    return h.file ? &h : nullptr;
}

DosFiles::Handle* DosFiles::find(std::uint16_t handle) {
    return const_cast<Handle*>(std::as_const(*this).find(handle));
}

std::uint32_t DosFiles::position(std::uint16_t handle) const {
    const Handle* h = find(handle);
    return h != nullptr ? h->position : 0;
}

std::size_t DosFiles::read(std::uint16_t handle, std::span<std::uint8_t> out) {
    Handle* h = find(handle);
    if (h == nullptr) {
        return 0;
    }
    const std::size_t done = h->file->read_at(h->position, out);
    h->position += static_cast<std::uint32_t>(done);
    return done;
}

std::uint32_t DosFiles::seek(std::uint16_t handle, machine::SeekMethod method,
                             std::int32_t distance) {
    Handle* h = find(handle);
    if (h == nullptr) {
        return 0;
    }
    std::int64_t base = 0;
    switch (method) {
        case machine::SeekMethod::FromStart:
            break;
        case machine::SeekMethod::FromCurrent:
            base = h->position;
            break;
        case machine::SeekMethod::FromEnd:
            base = static_cast<std::int64_t>(h->file->size());
            break;
    }
    // A host file can reach 4 GiB and more, which a 32-bit position cannot: a position past
    // the top stays at the largest one, so that such a file measures larger than every memory
    // area instead of as its size modulo 2^32. Below 0 the position wraps, as DOS's does.
    const std::int64_t target = base + distance;
    h->position = target > std::int64_t{largest_position}
                      ? largest_position
                      : static_cast<std::uint32_t>(static_cast<std::uint64_t>(target));
    return h->position;
}

void DosFiles::close(std::uint16_t handle) {
    if (Handle* h = find(handle)) {
        *h = Handle{};
    }
}

void DosFiles::close_all() {
    for (Handle& h : handles_) {
        h = Handle{};
    }
}

int DosFiles::open_count() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const Handle& h) { return h.file.has_value(); }));
}

}  // namespace pelomar::pc
