// Loads the fuzzer's bytes as a music module and plays it for a few frames: nothing may read
// or write outside its areas, whatever the file holds.

#include "driver/output_profile.h"
#include "fuzz/fuzz_machine.h"
#include "machine/data_files.h"
#include "player/player.h"

using namespace pelomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the output device, the rest is the file.
    const bool speaker = (data[0] & 1) != 0;
    driver::output_settings() = driver::OutputSettings{};
    if (speaker) {
        driver::output_settings() = {driver::Speaker{}, driver::speaker_profile};
    } else {
        driver::output_settings().device = driver::LptDac{0x378};
    }
    player::reset_player_state(driver::output_settings().profile.default_row_length);
    machine::reset_data_file_state();

    fuzz::FuzzMachine fm("Pelomar.001", data + 1, size - 1);
    pc::Pc& m = fm.pc();
    try {
        machine::open_data_file(m, "Pelomar.001");
        player::load_module(m);
        machine::close_data_file(m);
        player::install_player(m);
        for (int frame = 0; frame < 30; ++frame) {
            m.wait_for_frame();
        }
        player::remove_player(m);
    } catch (const pc::PowerOff&) {
    }
    return 0;
}
