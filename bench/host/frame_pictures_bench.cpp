// What the front ends pay to turn a finished frame into their pictures: the video frame at
// its default size in both plane layouts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/video_frame.h"
#include "pc/frame.h"

namespace {

using namespace pelomar;

// A mode 0Dh frame of every colour index, two palettes (a change halfway down).
void paint(pc::Frame& frame) {
    frame.clear();
    pc::Frame::Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint32_t>(i * 0x0F0D0B);
    }
    const std::uint16_t first = frame.add_palette(palette);
    palette[3] = 0xFFFFFF;
    const std::uint16_t second = frame.add_palette(palette);
    for (int y = 0; y < pc::Frame::lines; ++y) {
        frame.line(y) = {320, y < 200 ? first : second};
        for (int x = 0; x < 320; ++x) {
            frame.pixels(y)[x] = static_cast<std::uint8_t>((x + y / 2) % 16);
        }
    }
}

void BM_VideoFrame(benchmark::State& state) {
    pc::Frame frame;
    paint(frame);
    const auto planes = static_cast<host::VideoPlanes>(state.range(0));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        host::scale_frame(frame, {1600, 1200}, planes, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_VideoFrame)
    ->Arg(static_cast<int>(host::VideoPlanes::yuv444p))
    ->Arg(static_cast<int>(host::VideoPlanes::gbrp));

}  // namespace
