#include "driver/start_up.h"

#include <string>

#include "player/output_profile.h"
#include "player/player.h"

namespace pelomar::driver {

namespace {

std::string hex_segment(std::uint16_t segment) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(segment >> shift) & 15];
    return text;
}

}  // namespace

void check_load_address(machine::Machine& m) {
    const std::uint16_t highest = highest_load_segment_for(m.program_paragraphs());
    if (m.program_segment() > highest) {
        m.print_text(not_enough_memory);
        // The demo's own words go to the screen; the line below tells a shell or a log why
        // the run failed, as a failed open does.
        m.print_error("pelomar: not enough memory: the program was loaded above segment " +
                      hex_segment(highest) + "\n");
        m.terminate(1);
    }
}

void choose_output_device(machine::Machine& m) {
    m.print_text(sound_prompt);
    player::OutputSettings& settings = player::output_settings();
    switch (m.read_key()) {
        case '1':
            settings.device = player::LptDac{m.lpt_base_address(1)};
            break;
        case '2':
            settings.device = player::LptDac{m.lpt_base_address(2)};
            break;
        default:
            settings.device = player::Speaker{};
            break;
    }
    if (const auto* dac = std::get_if<player::LptDac>(&settings.device);
        dac && dac->lpt_port == 0) {
        m.print_error("pelomar: that parallel port is not present; the music will be silent\n");
    }
}

void apply_output_profile() {
    player::OutputSettings& settings = player::output_settings();
    if (std::holds_alternative<player::Speaker>(settings.device)) {
        settings.profile = player::speaker_profile;
        player::set_row_length(player::speaker_profile.default_row_length);
    }
}

}  // namespace pelomar::driver
