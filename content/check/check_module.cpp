#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "content/check/check.h"
#include "content/formats/byte_words.h"
#include "content/formats/module_format.h"
#include "content/music/period_table.h"
#include "content/music/sample_banks.h"
#include "content/music/song_timing.h"

namespace pelomar::content {

namespace {

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Whether a file read as the 15-sample layout is a 31-sample module with a signature that the
// player does not know: the tag of another module variant, or any printable tag with which the
// file's size works out exactly as a 31-sample module.
bool looks_like_other_signature(std::span<const std::uint8_t> bytes, std::uint64_t file_size) {
    if (bytes.size() < 1084) {
        return false;
    }
    const std::string tag(bytes.begin() + 1080, bytes.begin() + 1084);
    for (char c : tag) {
        if (!std::isprint(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    static constexpr const char* variants[] = {"M!K!", "M&K!", "FLT8", "CD81", "OKTA", "OCTA",
                                               "EXO4", "N.T.", "FEST", "LARD", "NSMS"};
    for (const char* v : variants) {
        if (tag == v) {
            return true;
        }
    }
    const bool channels =
        (std::isdigit(static_cast<unsigned char>(tag[0])) && tag.substr(1) == "CHN") ||
        (std::isdigit(static_cast<unsigned char>(tag[0])) &&
         std::isdigit(static_cast<unsigned char>(tag[1])) && tag.substr(2) == "CH");
    if (channels) {
        return true;
    }
    std::size_t samples = 0;
    for (int k = 0; k < 31; ++k) {
        const std::size_t at = 20 + 30 * static_cast<std::size_t>(k) + 22;
        samples += 2u * std::size_t{big_endian_word(bytes, at)};
    }
    const std::uint8_t highest = *std::max_element(bytes.begin() + 952, bytes.begin() + 1080);
    return file_size == 1084 + 1024 * (std::size_t{highest} + 1) + samples;
}

// Text from the file with anything unprintable shown as '?'.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(std::isprint(static_cast<unsigned char>(c)) ? c : '?');
    }
    return out;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Where in the song a cell first turned up, for messages.
struct Place {
    int order = 0;  // 1-based order position
    int pattern = 0;
    int row = 0;
    int channel = 0;  // 1-based
    std::string text() const {
        return "order position " + std::to_string(order) + ", pattern " + std::to_string(pattern) +
               ", row " + std::to_string(row) + ", channel " + std::to_string(channel);
    }
};

struct Finding {
    int count = 0;
    Place first;
    void add(const Place& p) {
        if (count++ == 0) {
            first = p;
        }
    }
};

enum class Severity { error, warning };

void say(CheckReport& report, Severity severity, const std::string& line) {
    if (severity == Severity::error) {
        report.error(line);
    } else {
        report.warning(line);
    }
}

// One kind of finding in the cells, as it is reported: "3 notes have periods outside ... (the
// first at ...)".
template <typename Findings>
struct FindingReport {
    Finding Findings::*finding;
    Severity severity;
    const char* one;      // the subject for a count of 1, "note has a period"
    const char* several;  // and for more, "notes have periods"
    const char* says;     // the rest of the line, before where the first one is
};

template <typename Findings, std::size_t n>
void report_findings(const Findings& findings, const FindingReport<Findings> (&reports)[n],
                     CheckReport& report) {
    for (const FindingReport<Findings>& r : reports) {
        const Finding& f = findings.*r.finding;
        if (f.count == 0) {
            continue;
        }
        const std::string line = std::to_string(f.count) + " " +
                                 (f.count == 1 ? r.one : r.several) + r.says + " (the first at " +
                                 f.first.text() + ")";
        say(report, r.severity, line);
    }
}

const char* effect_name(int effect) {
    static constexpr std::array<const char*, 16> names = {"arpeggio",
                                                          "slide up",
                                                          "slide down",
                                                          "tone portamento",
                                                          "vibrato",
                                                          "portamento and volume slide",
                                                          "vibrato and volume slide",
                                                          "tremolo",
                                                          "panning",
                                                          "sample offset",
                                                          "volume slide",
                                                          "position jump",
                                                          "set volume",
                                                          "pattern break",
                                                          "extended command",
                                                          "speed"};
    return names[effect];
}

// Record numbers with one finding, phrased "sample 3 loops" or "samples 3, 5 loop".
struct Records {
    std::string list;
    int count = 0;
    void add(std::size_t k) {
        list += (list.empty() ? "" : ", ") + std::to_string(k + 1);
        ++count;
    }
};

struct SampleFindings {
    Records too_long, loops, volumes, finetunes;
};

struct RecordsReport {
    Records SampleFindings::*records;
    Severity severity;
    const char* one;      // the verb after one sample, "loops"
    const char* several;  // and after several, "loop"
    const char* says;     // the rest of the line
};

constexpr RecordsReport sample_reports[] = {
    {&SampleFindings::too_long, Severity::error, "holds", "hold",
     " more than 65,534 bytes, the most the player takes"},
    {&SampleFindings::loops, Severity::warning, "loops", "loop",
     " in other players; the player plays every sample once, without its loop"},
    {&SampleFindings::volumes, Severity::warning, "has a volume", "have volumes",
     " other than 64; the player plays every sample at full level"},
    {&SampleFindings::finetunes, Severity::warning, "has a finetune", "have finetunes",
     ", which the player ignores"},
};

void check_samples(const ParsedModule& parsed, CheckReport& report) {
    const Module& m = parsed.module;
    std::vector<std::uint32_t> lengths;
    int used = 0;
    std::uint64_t total = 0;
    SampleFindings found;
    for (std::size_t k = 0; k < m.samples.size(); ++k) {
        const std::uint16_t words = parsed.length_words[k];
        lengths.push_back(2u * words);
        if (words == 0) {
            continue;
        }
        ++used;
        total += 2u * words;
        const SampleRecord& s = m.samples[k];
        if (words > 0x7FFF) {
            found.too_long.add(k);
        }
        if (s.repeat_length > 1) {
            found.loops.add(k);
        }
        if (s.volume != 64) {
            found.volumes.add(k);
        }
        if (s.finetune != 0) {
            found.finetunes.add(k);
        }
    }
    for (const RecordsReport& r : sample_reports) {
        const Records& records = found.*r.records;
        if (records.count == 0) {
            continue;
        }
        const bool one = records.count == 1;
        const std::string line = (one ? "sample " : "samples ") + records.list + " " +
                                 (one ? r.one : r.several) + r.says;
        say(report, r.severity, line);
    }
    const std::vector<SamplePlace> places = place_samples(lengths);
    report.info(std::to_string(used) + " samples, " + with_commas(total) + " bytes");
    for (const SamplePlace& p : places) {
        const std::string name = printable(m.samples[p.record - 1].name);
        std::string line = "  sample " + std::to_string(p.record) +
                           (name.empty() ? "" : " \"" + name + "\"") + ": " +
                           with_commas(p.length) + " bytes";
        if (p.fits()) {
            line += " at " + hex(first_bank + 0x1000u * p.bank, 4) + ":" + hex(p.offset, 4);
            report.info(line);
        } else {
            report.error(line.substr(2) +
                         " does not fit: it would lie beyond the third 64 KiB sample bank "
                         "(a sample that would reach the end of a bank starts the next one)");
        }
    }
    if (!places.empty() && places.back().fits()) {
        report.info("the sample banks keep " + with_commas(bytes_free_after(places)) +
                    " bytes free");
    }
}

struct PatternFindings {
    Finding bad_period, high_sample, missing_record, empty_record, no_sample_yet;
    Finding f_zero, f_wrap, d_last_row, d_parameter, arpeggio;
    std::map<int, Finding> ignored;  // by effect
};

// What the notes and sample numbers do wrong; the effects that the player ignores follow these.
constexpr FindingReport<PatternFindings> note_reports[] = {
    {&PatternFindings::bad_period, Severity::error, "note has a period", "notes have periods",
     " outside the player's table of 36 (C-1 to B-3), where it starts nothing"},
    {&PatternFindings::high_sample, Severity::error, "cell names a sample", "cells name samples",
     " above 31, which the player has no row for"},
    {&PatternFindings::missing_record, Severity::error, "cell names a sample", "cells name samples",
     " above 15, which this layout lacks; they play what an earlier module left there"},
    {&PatternFindings::empty_record, Severity::error, "cell names a sample", "cells name samples",
     " of length 0; they play what an earlier module left in that row"},
    {&PatternFindings::no_sample_yet, Severity::warning, "note comes", "notes come",
     " before its channel names a sample; they play whatever sample the channel had from the "
     "scene before"},
};

// The effects that the player takes otherwise than other players.
constexpr FindingReport<PatternFindings> effect_reports[] = {
    {&PatternFindings::arpeggio, Severity::warning, "cell has", "cells have",
     " an arpeggio (effect 0 with a parameter), which the player ignores"},
    {&PatternFindings::f_zero, Severity::warning, "F00 makes its rows", "F00s make their rows",
     " 65,536 interrupts long, about 6.5 s"},
    {&PatternFindings::f_wrap, Severity::warning, "speed is", "speeds are",
     " above F19: 10 x the parameter wraps at 256 (F1A gives 4 units), and other players read "
     "F20 and above as a tempo"},
    {&PatternFindings::d_last_row, Severity::warning, "break sits", "breaks sit",
     " in row 63: the player then skips the next order position"},
    {&PatternFindings::d_parameter, Severity::warning, "break has", "breaks have",
     " a row parameter; the player always breaks to row 0"},
};

void check_patterns(const ParsedModule& parsed, CheckReport& report) {
    const Module& m = parsed.module;
    const int records = record_count(m.layout);
    PatternFindings found;
    auto& [bad_period, high_sample, missing_record, empty_record, no_sample_yet, f_zero, f_wrap,
           d_last_row, d_parameter, arpeggio, ignored] = found;
    std::set<int> speeds;
    int notes = 0, breaks = 0;
    std::array<int, channel_count> current{};
    std::set<int> visited;
    const int length = std::min<int>(std::max<int>(parsed.song_length, 1), order_table_size);
    for (int pos = 0; pos < length; ++pos) {
        const int number = parsed.order_table[pos];
        if (number >= parsed.patterns_present || !visited.insert(number).second) {
            continue;
        }
        const PatternRows& rows = m.patterns[number];
        for (int r = 0; r < rows_per_pattern; ++r) {
            for (int c = 0; c < channel_count; ++c) {
                const Cell& cell = rows[r][c];
                const Place place{pos + 1, number, r, c + 1};
                if (cell.sample != 0) {
                    current[c] = cell.sample;
                    if (cell.sample > 31) {
                        high_sample.add(place);
                    } else if (cell.sample > records) {
                        missing_record.add(place);
                    } else if (parsed.length_words[cell.sample - 1] == 0) {
                        empty_record.add(place);
                    }
                }
                if (cell.period != 0) {
                    ++notes;
                    if (!note_index_of_period(cell.period)) {
                        bad_period.add(place);
                    }
                    if (current[c] == 0) {
                        no_sample_yet.add(place);
                    }
                }
                switch (cell.effect) {
                    case 0x0:
                        if (cell.parameter != 0) {
                            arpeggio.add(place);
                        }
                        break;
                    case 0xD:
                        ++breaks;
                        if (r == 63) {
                            d_last_row.add(place);
                        }
                        if (cell.parameter != 0) {
                            d_parameter.add(place);
                        }
                        break;
                    case 0xF:
                        speeds.insert(cell.parameter);
                        if (cell.parameter == 0) {
                            f_zero.add(place);
                        } else if (cell.parameter > 25) {
                            f_wrap.add(place);
                        }
                        break;
                    default:
                        ignored[cell.effect].add(place);
                        break;
                }
            }
        }
    }
    report.info(with_commas(notes) + " notes");
    report_findings(found, note_reports, report);
    for (const auto& [effect, f] : ignored) {
        report.warning(std::to_string(f.count) + (f.count == 1 ? " cell has" : " cells have") +
                       " effect " + hex(effect, 1) + " (" + effect_name(effect) +
                       "), which the player ignores (the first at " + f.first.text() + ")");
    }
    report_findings(found, effect_reports, report);
    std::string speed_list;
    for (int s : speeds) {
        speed_list += (speed_list.empty() ? " " : ", ") + ("F" + hex(static_cast<unsigned>(s), 2));
    }
    report.info(
        "speeds:" + (speed_list.empty() ? std::string(" none (the default F06)") : speed_list) +
        "; " + std::to_string(breaks) + (breaks == 1 ? " pattern break" : " pattern breaks"));

    if (parsed.patterns_present > 0 && parsed.order_table[0] < parsed.patterns_present) {
        bool speed = false;
        for (const Cell& cell : m.patterns[parsed.order_table[0]][0]) {
            speed = speed || cell.effect == 0xF;
        }
        if (!speed) {
            report.warning(
                "the first row sets no speed (F): the song starts at the speed the "
                "previous scene's module left");
        }
    }
}

}  // namespace

void check_module(FileStart file, CheckReport& report) {
    const std::span<const std::uint8_t> bytes = file.bytes;
    const ParsedModule parsed = parse_module(bytes);
    const Module& m = parsed.module;
    if (!parsed.header_complete) {
        report.error("too short for a module header (" + with_commas(file.size) + " bytes)");
        return;
    }
    const std::string_view tag(parsed.tag.data(), 4);
    if (m.layout == ModuleLayout::fifteen) {
        if (looks_like_other_signature(bytes, file.size)) {
            report.error("bytes 1080 to 1083 hold \"" + std::string(tag) +
                         "\", a signature the player does not know: it reads the file as the "
                         "15-sample layout, and the patterns and samples come out wrong");
        }
        report.info("layout: 15 samples, no signature");
    } else {
        report.info(std::string("layout: 31 samples, signature \"") + layout_name(m.layout) + "\"");
    }
    if (!m.title.empty()) {
        report.info("title \"" + printable(m.title) + "\"");
    }
    if (parsed.song_length == 0) {
        report.warning("the song length is 0: the player plays order position 1 over and over");
    } else if (parsed.song_length > order_table_size) {
        report.error("the song length is " + std::to_string(parsed.song_length) +
                     ", more than the 128 order positions");
    }
    report.info("song: " + std::to_string(parsed.song_length) + " order positions, " +
                std::to_string(parsed.pattern_count) + " patterns (63 at most)");
    if (parsed.pattern_count > max_patterns) {
        report.error("the order table names pattern " + std::to_string(parsed.pattern_count - 1) +
                     "; the player's pattern area holds patterns 0 to 62 only");
    }
    if (file.size < parsed.expected_size) {
        report.error("the file ends " + with_commas(parsed.expected_size - file.size) +
                     " bytes early: its records and order table promise " +
                     with_commas(parsed.expected_size));
    } else if (file.size > parsed.expected_size) {
        report.warning(with_commas(file.size - parsed.expected_size) +
                       " bytes after the last sample are never read");
    }
    check_samples(parsed, report);
    check_patterns(parsed, report);
    if (parsed.pattern_count <= max_patterns) {
        const SongPass pass = time_song_pass(parsed.song_length, parsed.order_table, m.patterns);
        report.info("one pass of the song: " + std::to_string(pass.rows) + " rows, " +
                    seconds(pass.dac_seconds()) + " on the DAC (" +
                    seconds(pass.speaker_seconds()) + " on the speaker), then it starts over");
    }
}

}  // namespace pelomar::content
