#include "content/check/check.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "content/formats/data_set.h"
#include "content/formats/font_format.h"
#include "machine/data_directory.h"
#include "machine/machine.h"

namespace pelomar::content {

void CheckReport::info(const std::string& line) {
    out_ << "  " << line << '\n';
}

void CheckReport::warning(const std::string& line) {
    out_ << "  warning: " << line << '\n';
    ++warnings_;
}

void CheckReport::error(const std::string& line) {
    out_ << "  error: " << line << '\n';
    ++errors_;
}

namespace {

const char* kind_text(FileKind kind) {
    switch (kind) {
        case FileKind::module:
            return "music module";
        case FileKind::picture:
            return "picture";
        case FileKind::font:
            break;
    }
    return "scroller font";
}

// The most of a file that the demo can read: a picture as far as its scene's limit, the
// font's 30,080 bytes, a module as far as its header can lay out patterns and samples (the
// loader seeks over what does not fit in memory and reads on behind it).
std::uint32_t most_read(const DataFile& file) {
    switch (file.kind) {
        case FileKind::module:
            return largest_module_layout;
        case FileKind::picture:
            return scene_picture(file.scene).size_limit;
        case FileKind::font:
            break;
    }
    return static_cast<std::uint32_t>(font_file_bytes);
}

std::string size_text(std::uint32_t dos_size) {
    // The DOS layer gives a file of 4 GiB or more the largest 32-bit size.
    return dos_size == machine::largest_file_position ? with_commas(dos_size) + " bytes or more"
                                                      : with_commas(dos_size) + " bytes";
}

// How many entries of the directory, of any kind, have the name when case is ignored.
int entries_named(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        count += machine::same_dos_name(entry.path().filename().string(), name) ? 1 : 0;
    }
    return count;
}

// Opens the file as the demo's DOS does, so that the same files are found and the same ones
// refused (links out of the directory, directories, FIFOs, devices), and
// reads no more of it than the demo can, and a byte more to tell that it is longer.
void check_file(const machine::DataDirectory& files, const std::filesystem::path& dir,
                const DataFile& file, CheckReport& report) {
    const int named = entries_named(dir, file.name);
    const auto opened = files.open(file.name);
    if (const machine::DosError* error = std::get_if<machine::DosError>(&opened)) {
        report.error("cannot open data file " + std::string(file.name) + ": " +
                     std::string(machine::describe(*error)) +
                     "; the demo stops with this line when it comes to this file");
        return;
    }
    const machine::HostFile& host_file = std::get<machine::HostFile>(opened);
    const std::string entry = files.entry_name(file.name).value_or(std::string(file.name));
    if (named > 1) {
        report.warning(std::to_string(named) +
                       " entries match this name when case is ignored; the demo opens " + entry +
                       (entry == file.name ? ", the exact match" : ", the first in byte order"));
    }
    const std::uint32_t size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(host_file.size(), machine::largest_file_position));
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(size, most_read(file) + 1ULL));
    start.resize(host_file.read_at(0, start));
    report.info("found as " + entry + ", " + size_text(size));
    const FileStart bytes(start, size);
    switch (file.kind) {
        case FileKind::module:
            check_module(bytes, report);
            break;
        case FileKind::picture:
            check_picture(bytes, file.scene, report);
            break;
        case FileKind::font:
            check_font(bytes, report);
            break;
    }
}

}  // namespace

CheckFolder check_folder(const std::string& named) {
    const std::filesystem::path given = named.empty() ? "." : named;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(given, ec).lexically_normal();
    if (ec) {
        return {given, "cannot find directory " + given.string() + ": " + ec.message()};
    }
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();  // "data/" and "data/." are named "data"
    }
    if (!std::filesystem::exists(path, ec)) {
        return {path, "directory " + given.string() + " does not exist"};
    }
    if (!std::filesystem::is_directory(path, ec)) {
        return {path, given.string() + " is not a directory"};
    }
    return {path, ""};
}

int check_directory(const std::filesystem::path& dir, std::ostream& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        out << dir.string() << ": not a directory\n";
        return 1;
    }
    out << "Checking the data files in " << dir.string() << "\n";
    const machine::DataDirectory files(dir);
    int errors = 0;
    int warnings = 0;
    for (const DataFile& file : data_files) {
        out << '\n'
            << file.name << ": scene " << file.scene << ", " << kind_text(file.kind) << '\n';
        CheckReport report(out);
        check_file(files, dir, file, report);
        if (report.errors() == 0) {
            report.info(report.warnings() == 0 ? "ok" : "ok, with warnings");
        }
        errors += report.errors();
        warnings += report.warnings();
    }
    out << '\n'
        << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning: " : " warnings: ")
        << (errors == 0 ? "the demo will play these files as intended\n"
                        : "the demo will not play these files as intended\n");
    return errors == 0 ? 0 : 1;
}

}  // namespace pelomar::content
