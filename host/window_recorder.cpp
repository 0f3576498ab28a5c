#include "host/window_recorder.h"

#include "host/free_name.h"

#include <cstdio>

namespace pelomar::host {

namespace {

// A recording's length as it plays, at the VGA's frame rate.
std::string length_of(std::uint64_t frames) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu frames, %.2f s", static_cast<unsigned long long>(frames),
                  static_cast<double>(frames) / pc::Frame::rate_hz);
    return text;
}

}  // namespace

void WindowRecorder::frame_done(std::uint32_t number, const pc::Frame& frame, bool toggle_video,
                                bool toggle_wav) {
    last_frame_ = number;
    if (video_) {
        video_->frame_done(number, frame);
        if (video_->failed()) {
            stop_video();
        }
    }
    if (wav_) {
        ++wav_frames_;
        if (wav_->failed()) {
            stop_wav();
        }
    }
    if (toggle_video) {
        video_ ? stop_video() : start_video();
    }
    if (toggle_wav) {
        wav_ ? stop_wav() : start_wav();
    }
}

void WindowRecorder::sound_block(std::span<const std::int16_t> samples) {
    if (video_) {
        video_->sound_block(samples);
    }
    if (wav_) {
        wav_->sound_block(samples);
    }
}

void WindowRecorder::start_video() {
    video_path_ =
        first_free_name(video_options_.codec == VideoCodec::lossless ? "mkv" : "mp4").path;
    auto writer = std::make_unique<VideoWriter>();
    if (std::string e = writer->open(video_path_, sample_rate_, video_options_); !e.empty()) {
        messages_ << "pelomar: " << e << '\n';
        return;
    }
    video_ = std::move(writer);
    video_first_ = last_frame_ + 1;
    messages_ << "pelomar: recording " << video_path_.string() << " from frame " << video_first_
              << '\n';
}

void WindowRecorder::stop_video() {
    const std::uint64_t frames = video_->frames();
    const std::string e = video_->finish();
    video_.reset();
    if (!e.empty()) {
        messages_ << "pelomar: " << e << '\n';
        return;
    }
    messages_ << "pelomar: recorded " << video_path_.string() << ": frames " << video_first_
              << " to " << video_first_ + frames - 1 << " (" << length_of(frames) << ")\n";
}

void WindowRecorder::start_wav() {
    wav_path_ = first_free_name("wav").path;
    auto writer = std::make_unique<WavWriter>();
    if (std::string e = writer->open(wav_path_, sample_rate_); !e.empty()) {
        messages_ << "pelomar: " << e << '\n';
        return;
    }
    wav_ = std::move(writer);
    wav_first_ = last_frame_ + 1;
    wav_frames_ = 0;
    messages_ << "pelomar: recording " << wav_path_.string() << " from frame " << wav_first_
              << '\n';
}

void WindowRecorder::stop_wav() {
    const std::string e = wav_->finish();
    wav_.reset();
    if (!e.empty()) {
        messages_ << "pelomar: " << e << '\n';
        return;
    }
    messages_ << "pelomar: recorded " << wav_path_.string();
    if (wav_frames_ != 0) {
        messages_ << ": frames " << wav_first_ << " to " << wav_first_ + wav_frames_ - 1;
    }
    messages_ << " (" << length_of(wav_frames_) << ")\n";
}

void WindowRecorder::finish() {
    if (video_) {
        stop_video();
    }
    if (wav_) {
        stop_wav();
    }
}

}  // namespace pelomar::host
