#pragma once

// Recordings started and stopped from the window, as DOSBox users make them: a video (the
// picture and the sound, through VideoWriter) and a WAV of the sound, each in the working
// directory under the first free name pelomar-N.mp4 (.mkv for the lossless codec) or
// pelomar-N.wav. A recording holds every frame that the machine made from the one after the
// key to the one of the key that stops it, at the VGA's rate whatever the display's, and the
// sound made with those frames, so that it is as exact as a headless one. Used on the
// machine's thread only; a recording still running when the window closes is completed by
// finish().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "host/video_writer.h"
#include "host/wav_writer.h"
#include "pc/frame.h"

namespace pelomar::host {

class WindowRecorder {
public:
    WindowRecorder(VideoOptions video, std::uint32_t sample_rate, std::ostream& messages)
        : video_options_(video), sample_rate_(sample_rate), messages_(messages) {}
    ~WindowRecorder() { finish(); }
    WindowRecorder(const WindowRecorder&) = delete;
    WindowRecorder& operator=(const WindowRecorder&) = delete;

    // Frame `number` has ended: it goes into the recordings running, and then each toggle
    // asked starts or stops its recording, which so begins with the next frame's sound.
    void frame_done(std::uint32_t number, const pc::Frame& frame, bool toggle_video,
                    bool toggle_wav);
    void sound_block(std::span<const std::int16_t> samples);
    bool recording_video() const { return video_ != nullptr; }
    bool recording_wav() const { return wav_ != nullptr; }
    // Completes the recordings running, saying where each went.
    void finish();

private:
    void start_video();
    void stop_video();
    void start_wav();
    void stop_wav();

    VideoOptions video_options_;
    std::uint32_t sample_rate_;
    std::ostream& messages_;
    std::uint32_t last_frame_ = 0;  // the last frame made so far
    std::unique_ptr<VideoWriter> video_;
    std::filesystem::path video_path_;
    std::uint32_t video_first_ = 0;
    std::unique_ptr<WavWriter> wav_;
    std::filesystem::path wav_path_;
    std::uint32_t wav_first_ = 0;
    std::uint64_t wav_frames_ = 0;
};

}  // namespace pelomar::host
