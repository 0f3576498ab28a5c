#include "app/window_title.h"

#include "machine/data_files.h"

namespace pelomar::app {

std::string window_title(const pc::PcInput& pc, std::uint16_t lpt1, std::uint16_t lpt2) {
    static const char* const scenes[] = {"the prompt", "the glide", "the marquee", "the finale"};
    std::string title =
        std::string("pelomar — ") + scenes[machine::scene_of_data_file(pc.last_opened_file())];
    switch (pc.sound_route()) {
        case pc::SoundRoute::none:
            return title;  // no sound yet
        case pc::SoundRoute::speaker:
            return title + " · PC speaker";
        case pc::SoundRoute::lpt1:
            return title + " · DAC on LPT1";
        case pc::SoundRoute::lpt2:
            return title + " · DAC on LPT2";
        case pc::SoundRoute::silent:
            break;
    }
    return title + (lpt1 == 0 || lpt2 == 0 ? " · no sound (no such parallel port)" : " · no sound");
}

}  // namespace pelomar::app
