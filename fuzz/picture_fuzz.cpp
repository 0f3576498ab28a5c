// Reads the fuzzer's bytes as a picture file and decodes it for one of the three scenes:
// the decoder may not read past what the file put into memory nor write past the picture.

#include "fuzz/fuzz_machine.h"
#include "machine/data_files.h"
#include "machine/memory_map.h"
#include "pictures/pictures.h"

using namespace pelomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const machine::SceneFiles& scene = machine::scene_files[data[0] % machine::scene_files.size()];
    machine::reset_data_file_state();
    pictures::reset_pictures_state();
    fuzz::FuzzMachine fm("Pelomar.004", data + 1, size - 1);
    pc::Pc& m = fm.pc();
    m.set_display_mode(machine::display_mode::graphics);
    machine::open_data_file(m, "Pelomar.004");
    machine::measure_file(m);
    machine::read_whole_file(m, machine::picture_buffer, scene.picture_limit);
    machine::close_data_file(m);
    pictures::picture_geometry() = {scene.rows, scene.bytes_per_plane_row};
    pictures::decode_picture(m);
    return 0;
}
