// The picture decoder on the emulated PC: each built picture file, read into the picture
// buffer as the scene script reads it, decoded into the planes; beside it a plain fill of
// the same bytes through the same machine (the same map mask writes, no decoding).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "machine/data_files.h"
#include "machine/memory_map.h"
#include "pc/pc.h"
#include "pictures/pictures.h"

namespace pelomar {
namespace {

struct ScenePicture {
    const char* file;
    std::uint16_t rows;
    std::uint16_t bytes_per_plane_row;
};

// Scene 1, 2 and 3's pictures: 320 × 800, 640 × 200 and 320 × 1400 pixels.
const ScenePicture pictures_of_scene[] = {
    {"Pelomar.004", 800, 40}, {"Pelomar.005", 200, 80}, {"Pelomar.006", 1400, 40}};

const ScenePicture& picture_of(const benchmark::State& state) {
    return pictures_of_scene[state.range(0) - 1];
}

// A PC with a built picture file read into its picture buffer, as the scene script leaves it
// before a decode.
class LoadedPc {
public:
    explicit LoadedPc(const ScenePicture& picture) {
        pc::PcConfig config;
        config.data_dir = PELOMAR_DATA_DIR;
        pc_ = std::make_unique<pc::Pc>(config, pc::PcSinks{});
        pc_->set_display_mode(machine::display_mode::graphics);
        machine::reset_data_file_state();
        machine::open_data_file(*pc_, picture.file);
        machine::measure_file(*pc_);
        machine::read_whole_file(*pc_, machine::picture_buffer, 6 * 65'535);
        machine::close_data_file(*pc_);
        pictures::picture_geometry() = {picture.rows, picture.bytes_per_plane_row};
    }
    pc::Pc& pc() { return *pc_; }

private:
    std::unique_ptr<pc::Pc> pc_;
};

void report(benchmark::State& state, const ScenePicture& picture) {
    const double bytes = 4.0 * picture.rows * picture.bytes_per_plane_row;
    state.counters["video_MB_per_s"] = benchmark::Counter(
        bytes * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(picture.file) + ", " + std::to_string(picture.rows) + " rows x " +
                   std::to_string(picture.bytes_per_plane_row) + " bytes x 4 planes");
}

void BM_DecodeDataFile(benchmark::State& state) {
    const ScenePicture& picture = picture_of(state);
    LoadedPc loaded(picture);
    for (auto _ : state) {
        pictures::decode_picture(loaded.pc());
    }
    report(state, picture);
}

void BM_FillVideoMemory(benchmark::State& state) {
    const ScenePicture& picture = picture_of(state);
    LoadedPc loaded(picture);
    machine::Machine& m = loaded.pc();
    std::uint8_t value = 0;
    for (auto _ : state) {
        for (std::uint16_t row = 0; row < picture.rows; ++row) {
            const auto start = static_cast<std::uint16_t>(row * picture.bytes_per_plane_row);
            for (int plane = 0; plane < 4; ++plane) {
                m.set_map_mask(static_cast<std::uint8_t>(1 << plane));
                for (std::uint16_t i = 0; i < picture.bytes_per_plane_row; ++i) {
                    m.write_byte(machine::video_segment, static_cast<std::uint16_t>(start + i),
                                 value++);
                }
            }
        }
        m.set_map_mask(0x0F);
    }
    report(state, picture);
}

BENCHMARK(BM_DecodeDataFile)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillVideoMemory)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelomar

BENCHMARK_MAIN();
