#pragma once

// Saves the run as a video file through the ffmpeg program, in one pass: every frame,
// scaled by whole pixels (see video_frame.h), and the sound are fed to one ffmpeg process as
// they are made, the picture through its standard input and the sound through a second
// pipe, so that a recording cut short is still a recording of what was made. The frames
// keep the VGA's exact rate of 25,175,000 / 359,200 = 125,875 / 1,796 per second.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "host/child_process.h"
#include "host/output_file.h"
#include "host/video_frame.h"
#include "pc/sinks.h"

namespace pelomar::host {

enum class VideoCodec {
    h264,      // H.264 4:4:4 with AAC, for MP4: every pixel its own colour
    h264_420,  // H.264 4:2:0 with AAC: colour shared by 2 × 2 pixels, as every player takes it
    lossless,  // FFV1 with FLAC, for Matroska: the frames exactly as made
};

struct VideoOptions {
    VideoSize size;
    VideoCodec codec = VideoCodec::h264;
};

class VideoWriter final : public pc::FrameSink, public pc::SoundSink {
public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter() override;

    // Finds ffmpeg, creates the file under its temporary name and starts ffmpeg on it;
    // returns an error, empty on success.
    std::string open(const std::filesystem::path& path, std::uint32_t sample_rate,
                     VideoOptions options);
    // The first frames also wait until ffmpeg has taken the format or refused it, so that a
    // refusal ends the run at once.
    void frame_done(std::uint32_t number, const pc::Frame& frame) override;
    void sound_block(std::span<const std::int16_t> samples) override;
    // ffmpeg has refused the format or stopped taking data: the file will not be kept.
    bool failed() const { return !failure_.empty(); }
    // Ends the stream, waits for ffmpeg to complete the file and puts it at its path;
    // returns an error, empty on success (and when nothing was opened).
    std::string finish();

    std::uint64_t frames() const { return frames_; }
    std::uint64_t samples() const { return samples_; }

private:
    // Writes what ffmpeg takes without waiting; with `wait`, keeps at it until the frames in
    // hand are few enough.
    void pump(bool wait);
    bool write_some(int input, const char* bytes, std::size_t size, std::size_t& offset);
    void wait_for_ffmpeg();
    void confirm_start();
    void fail(const std::string& reason);
    std::string ffmpeg_says() const;

    OutputFile file_;
    ChildProcess ffmpeg_;
    VideoOptions options_;
    bool started_ = false;                                  // ffmpeg has begun the file
    std::string failure_;                                   // why the file cannot be made
    std::deque<std::vector<std::uint8_t>> frames_pending_;  // pictures not yet taken
    std::size_t frame_offset_ = 0;                          // bytes into the first
    std::vector<std::vector<std::uint8_t>> spare_frames_;   // buffers to reuse
    std::vector<char> sound_pending_;
    std::size_t sound_offset_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t samples_ = 0;
    std::chrono::steady_clock::time_point last_taken_;  // when ffmpeg last took bytes
};

}  // namespace pelomar::host
