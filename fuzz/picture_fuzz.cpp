// Reads the fuzzer's bytes as a picture file and decodes it for one of the three scenes:
// the decoder may not read past what the file put into memory nor write past the picture.

#include "fuzz/fuzz_machine.h"
#include "machine/data_files.h"
#include "pictures/pictures.h"

using namespace pelomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    struct Scene {
        std::uint16_t rows, bytes_per_plane_row;
        std::uint32_t limit;
    };
    constexpr Scene scenes[] = {{800, 40, 131'070}, {200, 80, 393'210}, {1400, 40, 131'070}};
    const Scene& scene = scenes[data[0] % 3];
    machine::reset_data_file_state();
    pictures::reset_pictures_state();
    fuzz::FuzzMachine fm("Pelomar.004", data + 1, size - 1);
    pc::Pc& m = fm.pc();
    m.set_display_mode(0x0D);
    machine::open_data_file(m, "Pelomar.004");
    machine::measure_file(m);
    machine::read_whole_file(m, 0x4000, scene.limit);
    machine::close_data_file(m);
    pictures::picture_geometry() = {scene.rows, scene.bytes_per_plane_row};
    pictures::decode_picture(m);
    return 0;
}
