#include "tests/support/minimal_data.h"

namespace pelomar::test {

std::vector<std::uint8_t> blank_picture(int rows) {
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[0] = 0x0A;  // the usual header signature; the decoder never reads the header
    for (int r = 0; r < rows; ++r) {
        bytes.push_back(0xC0);  // a run to the end of the row
        bytes.push_back(0x00);
    }
    return bytes;
}

std::vector<std::uint8_t> silent_module() {
    std::vector<std::uint8_t> bytes(1084 + 1024, 0);
    bytes[950] = 1;  // song length
    bytes[1080] = 'M';
    bytes[1081] = '.';
    bytes[1082] = 'K';
    bytes[1083] = '.';
    return bytes;
}

void write_minimal_data_files(const TempDir& dir) {
    dir.write("Pelomar.001", silent_module());
    dir.write("PeLomar.002", silent_module());
    dir.write("Pelomar.003", std::vector<std::uint8_t>(30'080, 0));
    dir.write("Pelomar.004", blank_picture(800));
    dir.write("Pelomar.005", blank_picture(200));
    dir.write("Pelomar.006", blank_picture(1400));
    dir.write("PeLomar.007", silent_module());
}

}  // namespace pelomar::test
