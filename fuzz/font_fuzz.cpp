// Reads the fuzzer's bytes as the scroller's font and runs scene 2's scroller on it for a few
// frames: the font read may fill no more than the font buffer, and the scroller may take no
// glyph from outside it, whatever the file's length and bytes.

#include "fuzz/fuzz_machine.h"
#include "machine/data_files.h"
#include "scroller/scroller.h"

using namespace pelomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    machine::reset_data_file_state();
    scroller::reset_scroller_state();
    fuzz::FuzzMachine fm("pelomar.003", data, size, 8);
    pc::Pc& m = fm.pc();
    try {
        m.set_display_mode(machine::display_mode::graphics);
        scroller::set_up_split_screen(m);
        machine::open_data_file(m, machine::data_file::scroller_font);
        machine::read_font_file(m, machine::font_buffer, 0);
        machine::close_data_file(m);
        scroller::set_scroller_palette(m);
        scroller::run_scroller_scene(m);
    } catch (const pc::PowerOff&) {
    }
    return 0;
}
