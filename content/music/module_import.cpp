#include "content/music/module_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "content/formats/content_error.h"
#include "content/formats/number_text.h"
#include "content/music/period_table.h"
#include "content/music/sample_banks.h"

namespace pelomar::content {

namespace {

// About 20 ms a tick, as the player's row lengths give it; a note is unrolled a quarter
// longer than it lasts, so that timing differences never cut it short.
constexpr double seconds_per_tick = 0.02;
constexpr double length_margin = 1.25;

std::string where(int pattern, int row, int channel) {
    return "pattern " + std::to_string(pattern) + " row " + std::to_string(row) + " channel " +
           std::to_string(channel + 1);
}

std::string effect_text(const Cell& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%X%02X", c.effect, c.parameter);
    return text;
}

// What an effect the player does not play would have done.
std::string effect_meaning(const Cell& c) {
    switch (c.effect) {
        case 0x0:
            return "arpeggio";
        case 0x1:
            return "portamento up";
        case 0x2:
            return "portamento down";
        case 0x3:
            return "tone portamento";
        case 0x4:
            return "vibrato";
        case 0x5:
            return "tone portamento and volume slide";
        case 0x6:
            return "vibrato and volume slide";
        case 0x7:
            return "tremolo";
        case 0x8:
            return "panning";
        case 0x9:
            return "sample offset";
        case 0xA:
            return "volume slide";
        case 0xB:
            return "position jump";
        case 0xC:
            return "volume";
        case 0xE: {
            static const char* const extended[16] = {
                "filter",       "fine portamento up", "fine portamento down",
                "glissando",    "vibrato waveform",   "finetune",
                "pattern loop", "tremolo waveform",   "panning",
                "retrigger",    "fine volume up",     "fine volume down",
                "note cut",     "note delay",         "pattern delay",
                "invert loop"};
            return extended[c.parameter >> 4];
        }
        default:
            return "effect";
    }
}

// The player's note nearest to a period (in pitch).
int nearest_note(std::uint16_t period) {
    int best = 0;
    double best_distance = 1e9;
    for (int i = 0; i < note_count; ++i) {
        const double d = std::abs(std::log2(static_cast<double>(period) / note_periods[i]));
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// The longest time, in bytes of the sample, that any note of each sample plays before the next
// note on its channel or the song's end: the song followed as the player follows it, each order
// position once, a break going on to row 0 of the next.
std::vector<double> longest_notes(const Module& m) {
    std::vector<double> longest(m.samples.size() + 1, 0.0);
    struct Playing {
        int sample = 0;
        int note = 0;
        double start = 0;
    };
    std::array<Playing, channel_count> playing{};
    double now = 0;
    int speed = 6;
    auto close = [&](Playing& p) {
        if (p.sample != 0) {
            const double bytes = (now - p.start) * playback_rate(p.note) * length_margin;
            longest[p.sample] = std::max(longest[p.sample], bytes);
        }
        p = {};
    };
    for (const std::uint8_t pattern : m.order) {
        if (pattern >= m.patterns.size()) {
            continue;
        }
        for (int row = 0; row < rows_per_pattern; ++row) {
            bool broke = false;
            for (int ch = 0; ch < channel_count; ++ch) {
                const Cell& c = m.patterns[pattern][row][ch];
                if (c.period != 0) {
                    close(playing[ch]);
                    // A silencing note (past the records) ends the last one and starts none.
                    playing[ch] = {c.sample <= m.samples.size() ? c.sample : 0,
                                   nearest_note(c.period), now};
                }
                if (c.effect == 0xF && c.parameter > 0 && c.parameter < 0x20) {
                    speed = c.parameter;
                }
                broke = broke || c.effect == 0xD;
            }
            now += speed * seconds_per_tick;
            if (broke) {
                break;
            }
        }
    }
    for (Playing& p : playing) {
        close(p);
    }
    return longest;
}

// A cell to play silence names this until the silent sample has its record.
constexpr std::uint8_t silence_marker = 0xFF;

// A note struck with a volume other than its sample's, waiting for a copy of the sample.
struct Struck {
    Cell* cell;
    std::string at;
};

// The import's work in progress, step by step.
struct Import {
    ImportedModule out;
    Module& m = out.module;
    std::map<std::string, int> dropped;                         // effect meaning -> cells
    std::map<std::pair<int, int>, std::vector<Struck>> struck;  // (sample, volume) -> notes
    int silenced = 0;                     // cells written out as notes of silence
    std::vector<int> original_volume;     // per record, as the file had it
    std::vector<std::size_t> body;        // bytes before any unrolling, per record
    std::vector<std::size_t> loop_bytes;  // the loop unrolled, 0 for none
    std::vector<bool> shortened;          // cut to fit the banks

    Import() = default;
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;
};

bool fits_banks(const Module& m) {
    std::vector<std::uint32_t> lengths;
    for (const SampleRecord& r : m.samples) {
        lengths.push_back(static_cast<std::uint32_t>(r.data.size()));
    }
    const std::vector<SamplePlace> places = place_samples(lengths);
    return std::all_of(places.begin(), places.end(), [](const SamplePlace& p) { return p.fits(); });
}

// Only the patterns the song plays, numbered as they first play: the order table may name
// others beyond the song's length, and files hold patterns that no position plays.
void keep_played_patterns(Import& im, const ParsedModule& parsed) {
    Module& m = im.m;
    if (m.order.empty()) {
        m.order.push_back(parsed.order_table[0]);  // a song length of 0 plays like 1
        im.out.done.push_back("a song length of 0 taken as 1, as the player does");
    }
    std::array<int, 256> number{};
    number.fill(-1);
    std::vector<PatternRows> played;
    for (std::uint8_t& entry : m.order) {
        if (number[entry] < 0) {
            if (entry >= m.patterns.size()) {
                throw ContentError("not a whole module: the file ends before pattern " +
                                   std::to_string(entry) + ", which the song plays");
            }
            number[entry] = static_cast<int>(played.size());
            played.push_back(m.patterns[entry]);
        }
        entry = static_cast<std::uint8_t>(number[entry]);
    }
    if (played.size() != m.patterns.size()) {
        im.out.done.push_back(std::to_string(played.size()) +
                              " patterns that the song plays kept, renumbered as they first "
                              "play, of the " +
                              std::to_string(parsed.pattern_count) + " the file lays out");
    }
    m.patterns = std::move(played);
    if (m.patterns.size() > static_cast<std::size_t>(max_patterns)) {
        throw ContentError("the song plays " + std::to_string(m.patterns.size()) +
                           " different patterns; the player holds at most " +
                           std::to_string(max_patterns));
    }
}

// One cell: its sample and period made ones the player knows, effects D and F kept as the
// player reads them, volume 0 and note cuts marked for notes of silence, notes struck at a
// volume gathered for copies, the rest dropped.
void convert_cell(Import& im, Cell& c, const std::string& at) {
    ImportedModule& out = im.out;
    const Module& m = im.m;
    if (c.sample > m.samples.size()) {
        out.losses.push_back(at + ": sample " + std::to_string(c.sample) +
                             " does not exist in this layout; the cell names none");
        c.sample = 0;
    }
    if (c.period != 0 && !note_index_of_period(c.period)) {
        const int note = nearest_note(c.period);
        out.losses.push_back(at + ": period " + std::to_string(c.period) + " played as " +
                             note_name(note));
        c.period = note_periods[note];
    }
    if (c.effect == 0xD) {
        if (c.parameter != 0) {
            out.losses.push_back(at + ": " + effect_text(c) + " breaks to row 0, not to row " +
                                 std::to_string((c.parameter >> 4) * 10 + (c.parameter & 0x0F)));
            c.parameter = 0;
        }
        return;
    }
    if (c.effect == 0xF) {
        if (c.parameter == 0 || c.parameter >= 0x20) {
            out.losses.push_back(at + ": " + effect_text(c) + " dropped (" +
                                 (c.parameter == 0 ? "a stop" : "a tempo") +
                                 ", which the player does not know)");
            c.effect = 0;
            c.parameter = 0;
        }
        return;
    }
    if (c.effect == 0 && c.parameter == 0) {
        return;
    }
    if (c.period == 0 &&
        ((c.effect == 0xC && c.parameter == 0) || (c.effect == 0xE && (c.parameter >> 4) == 0xC))) {
        // Volume 0 or a note cut within a note: written out as a note of silence,
        // which the player can play; the sample comes below.
        c.period = note_periods[reference_note];
        c.sample = silence_marker;
        c.effect = 0;
        c.parameter = 0;
        ++im.silenced;
        return;
    }
    if (c.effect == 0xC && c.period != 0 && c.sample != 0 && c.sample <= m.samples.size()) {
        // A note struck at a volume: played from a copy of its sample at that
        // volume, where a record is free (below).
        const int volume = std::min<int>(c.parameter, 64);
        if (volume != m.samples[c.sample - 1].volume) {
            im.struck[{c.sample, volume}].push_back({&c, at});
        }
        c.effect = 0;
        c.parameter = 0;
        return;
    }
    out.losses.push_back(at + ": " + effect_text(c) + " (" + effect_meaning(c) + ") dropped");
    ++im.dropped[effect_meaning(c)];
    c.effect = 0;
    c.parameter = 0;
}

void convert_cells(Import& im) {
    for (std::size_t p = 0; p < im.m.patterns.size(); ++p) {
        for (int row = 0; row < rows_per_pattern; ++row) {
            for (int ch = 0; ch < channel_count; ++ch) {
                convert_cell(im, im.m.patterns[p][row][ch], where(static_cast<int>(p), row, ch));
            }
        }
    }
    if (im.silenced != 0) {
        im.out.done.push_back(std::to_string(im.silenced) +
                              " volume-0 and note-cut effects written out as notes of silence");
    }
}

// The tracker starts at speed 6; the player keeps the speed the previous scene left.
void start_at_tracker_speed(Import& im) {
    ImportedModule& out = im.out;
    Module& m = im.m;
    if (PatternRows& first = m.patterns[m.order.front()];
        std::none_of(first[0].begin(), first[0].end(), [](const Cell& c) {
            return c.effect == 0xF && c.parameter > 0 && c.parameter < 0x20;
        })) {
        const auto free = std::find_if(first[0].begin(), first[0].end(), [](const Cell& c) {
            return c.effect == 0 && c.parameter == 0;
        });
        if (free != first[0].end()) {
            free->effect = 0xF;
            free->parameter = 6;
            out.done.push_back("F06 written into the first row, the speed a tracker starts at");
        } else {
            out.losses.push_back(
                "the first row has no room for the starting speed F06; the "
                "song starts at the speed the previous scene left");
        }
    }
}

// The samples: volume baked, finetune dropped, loops unrolled as far as their longest note
// needs, one-shot samples cut where their longest note ends, samples never played left out.
void prepare_samples(Import& im) {
    ImportedModule& out = im.out;
    Module& m = im.m;
    for (const SampleRecord& r : m.samples) {
        im.original_volume.push_back(r.volume);
    }
    const std::vector<double> needed = longest_notes(m);
    std::vector<std::size_t>& body = im.body;
    body.assign(m.samples.size(), 0);
    im.loop_bytes.assign(m.samples.size(), 0);
    std::vector<std::size_t>& loop_bytes = im.loop_bytes;
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        SampleRecord& s = m.samples[i];
        const std::string name = "sample " + std::to_string(i + 1);
        if (s.data.empty()) {
            continue;
        }
        if (s.volume < 64) {
            for (std::int8_t& v : s.data) {
                v = static_cast<std::int8_t>(v * s.volume / 64);
            }
            out.done.push_back(name + ": its volume " + std::to_string(s.volume) +
                               " baked into its data");
            s.volume = 64;
        }
        if (s.finetune != 0) {
            out.losses.push_back(name + ": finetune " + std::to_string(s.finetune) +
                                 " dropped (the player plays every note untuned)");
            s.finetune = 0;
        }
        const std::size_t loop_start = static_cast<std::size_t>(s.repeat_start) * 2;
        const std::size_t loop_length = static_cast<std::size_t>(s.repeat_length) * 2;
        body[i] = s.data.size();
        if (s.repeat_length > 1 && loop_start + loop_length <= s.data.size()) {
            std::vector<std::int8_t> loop(
                s.data.begin() + static_cast<std::ptrdiff_t>(loop_start),
                s.data.begin() + static_cast<std::ptrdiff_t>(loop_start + loop_length));
            s.data.resize(loop_start + loop_length);
            body[i] = s.data.size();
            const std::size_t want = std::min<std::size_t>(
                max_sample_bytes, static_cast<std::size_t>(std::ceil(needed[i + 1])) & ~1u);
            while (s.data.size() < want) {
                const std::size_t take = std::min(loop.size(), want - s.data.size());
                s.data.insert(s.data.end(), loop.begin(),
                              loop.begin() + static_cast<std::ptrdiff_t>(take));
            }
            if (s.data.size() % 2 != 0) {
                s.data.push_back(0);
            }
            loop_bytes[i] = loop_length;
            if (needed[i + 1] > max_sample_bytes) {
                out.losses.push_back(name + ": its longest note wants " +
                                     with_commas(static_cast<std::uint64_t>(needed[i + 1])) +
                                     " bytes of loop, more than a sample may hold; it ends early");
            }
        } else if (needed[i + 1] == 0) {
            out.done.push_back(name + ": never played, left out");
            s.data.clear();
            body[i] = 0;
        } else if (const std::size_t heard = static_cast<std::size_t>(needed[i + 1]) & ~1u;
                   heard + 2 < s.data.size()) {
            // What no note reaches costs room in the banks and is never heard.
            out.done.push_back(name + ": cut from " + with_commas(s.data.size()) + " to " +
                               with_commas(heard + 2) + " bytes, as far as its longest note plays");
            s.data.resize(heard + 2);
            body[i] = s.data.size();
        }
        s.repeat_start = 0;
        s.repeat_length = 1;
    }
}

// Copies of samples at the volumes their notes are struck with, the most struck first, as
// long as records are free and the banks hold them.
void copy_struck_volumes(Import& im) {
    ImportedModule& out = im.out;
    Module& m = im.m;
    std::vector<std::pair<std::pair<int, int>, std::vector<Struck>>> by_use(im.struck.begin(),
                                                                            im.struck.end());
    std::stable_sort(by_use.begin(), by_use.end(), [](const auto& a, const auto& b) {
        return a.second.size() > b.second.size();
    });
    for (auto& [key, cells] : by_use) {
        const auto [sample, volume] = key;
        const SampleRecord& from = m.samples[static_cast<std::size_t>(sample - 1)];
        const auto slot = std::find_if(m.samples.begin(), m.samples.end(),
                                       [](const SampleRecord& r) { return r.data.empty(); });
        bool copied = false;
        if (slot != m.samples.end() && !from.data.empty() && fits_banks(m)) {
            const int base =
                std::max<int>(1, im.original_volume[static_cast<std::size_t>(sample - 1)]);
            SampleRecord copy = from;
            for (std::int8_t& v : copy.data) {
                v = static_cast<std::int8_t>(std::clamp(v * volume / base, -128, 127));
            }
            copy.name = from.name.substr(0, 17) + " C" + std::to_string(volume);
            *slot = std::move(copy);
            if (fits_banks(m)) {
                const int number = static_cast<int>(slot - m.samples.begin()) + 1;
                for (Struck& s : cells) {
                    s.cell->sample = static_cast<std::uint8_t>(number);
                }
                out.done.push_back("sample " + std::to_string(sample) + " at volume " +
                                   std::to_string(volume) + ": copied as sample " +
                                   std::to_string(number) + " for " + std::to_string(cells.size()) +
                                   " notes");
                im.body[static_cast<std::size_t>(number - 1)] = slot->data.size();
                copied = true;
            } else {
                *slot = SampleRecord{};
            }
        }
        if (!copied) {
            for (const Struck& s : cells) {
                out.losses.push_back(s.at + ": C" + std::to_string(volume) +
                                     " (volume) dropped; no free record or room for a copy");
            }
            im.dropped["volume"] += static_cast<int>(cells.size());
        }
    }
}

// Cells that name an empty sample: without a note they change nothing in the player, so they
// name none; a note of one is silence in a tracker, so it plays a silent sample, as do the
// notes of silence written out for volume 0 and note cuts.
void give_silence_a_sample(Import& im) {
    ImportedModule& out = im.out;
    Module& m = im.m;
    int silent = 0;  // its record number, once made
    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        for (int row = 0; row < rows_per_pattern; ++row) {
            for (int ch = 0; ch < channel_count; ++ch) {
                Cell& c = m.patterns[p][row][ch];
                if (c.sample == 0 ||
                    (c.sample != silence_marker && !m.samples[c.sample - 1].data.empty())) {
                    continue;
                }
                if (c.period == 0) {
                    c.sample = 0;
                    continue;
                }
                if (silent == 0) {
                    const auto slot =
                        std::find_if(m.samples.begin(), m.samples.end(),
                                     [](const SampleRecord& r) { return r.data.empty(); });
                    if (slot == m.samples.end()) {
                        out.losses.push_back(where(static_cast<int>(p), row, ch) +
                                             ": no free record for a silent sample; the "
                                             "note of silence left out");
                        c = Cell{};
                        continue;
                    }
                    const std::size_t index = static_cast<std::size_t>(slot - m.samples.begin());
                    // The slot found may be the very sample the cell names; it is empty either
                    // way.
                    slot->name = "silence";
                    slot->data.assign(2, 0);
                    silent = static_cast<int>(index) + 1;
                    im.body[index] = slot->data.size();  // never cut to fit the banks
                    out.done.push_back(
                        "notes of empty samples, volume 0 and note cuts play "
                        "sample " +
                        std::to_string(silent) + ", two bytes of silence");
                }
                c.sample = static_cast<std::uint8_t>(silent);
            }
        }
    }
}

// The three banks: while samples do not fit, the unrolled ones give back a tenth of what the
// unrolling added, the longest first; then the longest samples give up a tenth of themselves.
void fit_banks(Import& im) {
    Module& m = im.m;
    std::vector<std::size_t>& body = im.body;
    im.shortened.assign(m.samples.size(), false);
    for (;;) {
        std::vector<std::uint32_t> lengths;
        for (const SampleRecord& s : m.samples) {
            lengths.push_back(static_cast<std::uint32_t>(s.data.size()));
        }
        const std::vector<SamplePlace> places = place_samples(lengths);
        const bool all_fit = std::all_of(places.begin(), places.end(),
                                         [](const SamplePlace& p) { return p.fits(); });
        if (all_fit) {
            break;
        }
        std::size_t longest = 0, added = 0;
        for (std::size_t i = 0; i < m.samples.size(); ++i) {
            if (m.samples[i].data.size() - body[i] > added) {
                added = m.samples[i].data.size() - body[i];
                longest = i;
            }
        }
        if (added == 0) {
            // Then the longest sample gives up a tenth of itself.
            for (std::size_t i = 0; i < m.samples.size(); ++i) {
                if (m.samples[i].data.size() > added) {
                    added = m.samples[i].data.size();
                    longest = i;
                }
            }
            body[longest] = 0;
            if (added <= 2) {
                break;
            }
        }
        // Even, and never more than the unrolling added (or the sample holds).
        const std::size_t cut = std::min(added, std::max<std::size_t>(2, (added / 10) & ~1u));
        std::vector<std::int8_t>& data = m.samples[longest].data;
        data.erase(data.end() - static_cast<std::ptrdiff_t>(cut), data.end());
        im.shortened[longest] = true;
    }
}

void summarise(Import& im) {
    ImportedModule& out = im.out;
    const Module& m = im.m;
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        const std::string name = "sample " + std::to_string(i + 1);
        if (im.loop_bytes[i] != 0) {
            out.done.push_back(name + ": its loop of " + with_commas(im.loop_bytes[i]) +
                               " bytes unrolled to " + with_commas(m.samples[i].data.size()) +
                               " bytes");
        }
        if (im.shortened[i]) {
            out.losses.push_back(name + ": shortened to " + with_commas(m.samples[i].data.size()) +
                                 " bytes to fit the banks; its longest notes end early");
        }
    }
    for (const auto& [meaning, count] : im.dropped) {
        out.done.push_back(std::to_string(count) + " " + meaning +
                           (count == 1 ? " effect" : " effects") + " dropped in all");
    }
}

}  // namespace

ImportedModule import_module(std::span<const std::uint8_t> bytes) {
    const ParsedModule parsed = parse_module(bytes);
    if (!parsed.header_complete) {
        throw ContentError("not a whole module: the file ends within its header");
    }
    Import im;
    im.out.module = parsed.module;
    if (im.m.layout == ModuleLayout::flt4) {
        im.m.layout = ModuleLayout::mk;
    }
    keep_played_patterns(im, parsed);
    convert_cells(im);
    start_at_tracker_speed(im);
    prepare_samples(im);
    copy_struck_volumes(im);
    give_silence_a_sample(im);
    fit_banks(im);
    summarise(im);
    return std::move(im.out);
}

}  // namespace pelomar::content
