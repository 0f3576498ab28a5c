#pragma once

// The picture of a video frame: the displayed frame scaled by whole pixels, nearest
// neighbour, so that every VGA pixel becomes a block of equal pixels with sharp edges. The
// block is chosen to keep the VGA's 4:3 screen as nearly as whole pixels allow: in mode 0Dh
// at 1600 × 1200 each of the 320 × 200 pixels becomes exactly 5 × 6; the text screen's 640 ×
// 400 dots become 2 × 2 there, centred on black.
//
// The picture is made in the planar form the encoder takes, its colours already converted,
// so that ffmpeg has neither to convert nor to rearrange it and the pipe carries 3 bytes a
// pixel: each colour is converted once per palette entry, not once per video pixel.

#include <array>
#include <cstdint>
#include <vector>

#include "pc/frame.h"

namespace pelomar::host {

struct VideoSize {
    int width = 1600;
    int height = 1200;
};

// How one kind of frame fills the video frame.
struct VideoPlacement {
    int block_width;   // video pixels per VGA pixel across
    int block_height;  // video pixels per scan line down
    int left;          // black margins
    int top;
};

// The placement of a frame whose lines hold `native_width` VGA pixels (320 or 640) in a
// video frame of `size`, which must be at least 640 × 400.
VideoPlacement place_frame(int native_width, VideoSize size);

// The three planes and what they hold, in ffmpeg's names.
enum class VideoPlanes {
    yuv444p,  // Y, Cb, Cr as BT.601 in the TV range (16–235, 16–240), for the lossy codecs
    gbrp,     // G, B, R as painted, for the lossless codec
};

// ffmpeg's name of the pixel format.
const char* planes_name(VideoPlanes planes);

// One 0x00RRGGBB colour as its three plane values, in plane order.
std::array<std::uint8_t, 3> plane_values(std::uint32_t rgb, VideoPlanes planes);

// Scales `frame` into `out`: the three planes of size.width × size.height bytes one after
// the other, resized as needed. The frame is placed by the width of its last line; a line of
// the other width (in the frame where the mode changes) is stretched or squeezed to it.
void scale_frame(const pc::Frame& frame, VideoSize size, VideoPlanes planes,
                 std::vector<std::uint8_t>& out);

}  // namespace pelomar::host
