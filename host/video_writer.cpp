#include "host/video_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "pc/frame.h"

namespace pelomar::host {

namespace {

const std::string vga_frame_rate =
    std::to_string(pc::Frame::rate_numerator) + "/" + std::to_string(pc::Frame::rate_denominator);
const std::string vga_frame_timescale = std::to_string(pc::Frame::rate_numerator);

constexpr int picture_input = 0;
constexpr int sound_input = 1;

// Frames in hand before the emulation waits for ffmpeg: enough that ffmpeg, which reads
// sound in packets of 1,024 samples (about 1.5 frames' worth), always has the sound it
// needs to go on with the picture.
constexpr std::size_t max_frames_pending = 6;

// How long ffmpeg may take nothing before it is taken to have given up: long for an encoder
// that is merely slow, short once it has reported an error.
constexpr auto stall_timeout = std::chrono::seconds(30);
constexpr auto stall_timeout_after_error = std::chrono::seconds(2);

// How long the first frames wait for ffmpeg to begin the file or refuse it. A format that
// writes no header only shows once it has packets, which needs more frames: the run goes on
// after this, and a refusal that comes later still ends it at the next frame (ffmpeg exits,
// and the next write fails).
constexpr auto start_timeout = std::chrono::seconds(3);

// ffmpeg's arguments as words; none holds a blank.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        if (blank > start) {
            out.push_back(text.substr(start, blank - start));
        }
        start = blank + 1;
    }
    return out;
}

VideoPlanes planes_for(VideoCodec codec) {
    return codec == VideoCodec::lossless ? VideoPlanes::gbrp : VideoPlanes::yuv444p;
}

std::vector<std::string> input_arguments(VideoOptions options, std::uint32_t sample_rate) {
    // No probing: the inputs are described in full, and probing would read ahead of the
    // frames made so far. ffmpeg queues a few frames of picture (5.8 MB each at the default
    // size) and more packets of sound. The header reaches the file at once, which tells that
    // the format was taken. The picture's colours are stated, so that ffmpeg keeps them.
    const VideoSize size = options.size;
    const std::string no_probe = " -probesize 32 -analyzeduration 0 -thread_queue_size ";
    const std::string colours = options.codec == VideoCodec::lossless
                                    ? ""
                                    : " -color_range tv -colorspace smpte170m -color_primaries "
                                      "bt709 -color_trc bt709";
    return words("-hide_banner -nostdin -loglevel error -y" + no_probe + "8" +
                 " -f rawvideo -pix_fmt " + planes_name(planes_for(options.codec)) + colours +
                 " -video_size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                 " -framerate " + vga_frame_rate + " -i pipe:0" + no_probe + "64 -f s16le -ar " +
                 std::to_string(sample_rate) +
                 " -ac 1 -i pipe:3 -map 0:v -map 1:a -flush_packets 1");
}

std::vector<std::string> codec_arguments(VideoCodec codec) {
    const std::string threads =
        std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (codec == VideoCodec::lossless) {
        // Slices let FFV1 encode on several cores.
        return words("-c:v ffv1 -level 3 -threads " + threads +
                     " -slices 24 -pix_fmt gbrp -c:a flac");
    }
    // 4:4:4 (High 4:4:4 Predictive) without loss, so that every block is one colour, with
    // sharp edges in picture and colour alike; or 4:2:0 as every player takes it, lossy, each
    // colour shared by 2 × 2 pixels and so blended across every second block edge at odd
    // block widths. Tagged with the matrix of its colours (BT.601, see video_frame.cpp) so
    // that they come out as painted; the MP4 time scale is the frame rate's numerator, so
    // that every frame lasts exactly 1,796 of its ticks.
    const char* quality = codec == VideoCodec::h264_420
                              ? " -crf 16 -tune animation -pix_fmt yuv420p"
                              : " -qp 0 -pix_fmt yuv444p";
    return words("-c:v libx264 -threads " + threads + " -preset veryfast" + quality +
                 " -color_primaries bt709 -color_trc bt709 -colorspace smpte170m -color_range tv"
                 " -c:a aac -b:a 192k -video_track_timescale " +
                 vga_frame_timescale + " -movflags +faststart");
}

}  // namespace

VideoWriter::~VideoWriter() {
    ffmpeg_.wait();
    file_.discard();
}

std::string VideoWriter::open(const std::filesystem::path& path, std::uint32_t sample_rate,
                              VideoOptions options) {
    options_ = options;
    const std::filesystem::path ffmpeg = find_program("ffmpeg");
    if (ffmpeg.empty()) {
        return "--video needs the ffmpeg program, which is not installed (apt-get install "
               "ffmpeg)";
    }
    if (std::string error = file_.create(path); !error.empty()) {
        return error;
    }
    file_.close_stream();  // ffmpeg writes it
    std::vector<std::string> args = input_arguments(options, sample_rate);
    for (std::string& a : codec_arguments(options.codec)) {
        args.push_back(std::move(a));
    }
    args.push_back(file_.temporary_path().string());
    if (std::string error = ffmpeg_.start(ffmpeg, args, 2); !error.empty()) {
        file_.discard();
        return error;
    }
    last_taken_ = std::chrono::steady_clock::now();
    // A large pipe for the picture saves system calls: a frame at 1600 × 1200 is 5.8 MB.
    fcntl(ffmpeg_.input(picture_input), F_SETPIPE_SZ, 1 << 20);
    // A dying ffmpeg must show as a failed write, not end this program.
    signal(SIGPIPE, SIG_IGN);
    return {};
}

void VideoWriter::fail(const std::string& reason) {
    if (failure_.empty()) {
        failure_ = reason;
    }
}

// ffmpeg's first line of complaint, with the temporary name shown as the file asked for.
std::string VideoWriter::ffmpeg_says() const {
    std::string text = ffmpeg_.errors();
    text = text.substr(0, text.find('\n'));
    // Without the "[mp4 @ 0x55d0c0a4b040] " that tells which of ffmpeg's parts spoke.
    if (text.rfind("[", 0) == 0 && text.find(" @ 0x") < text.find(']') &&
        text.find("] ") != std::string::npos) {
        text.erase(0, text.find("] ") + 2);
    }
    const std::string temporary = file_.temporary_path().string();
    const std::string asked = file_.path().string();
    for (std::size_t at = text.find(temporary); at != std::string::npos;
         at = text.find(temporary, at + asked.size())) {
        text.replace(at, temporary.size(), asked);
    }
    return text.empty() ? "it stopped without saying why" : text;
}

// Waits until ffmpeg can take more, has something to say or has ended. An ffmpeg that takes
// nothing for long has given up (a write of its own failed, say): it is ended, and what it
// said is the reason.
void VideoWriter::wait_for_ffmpeg() {
    pollfd fds[3] = {{ffmpeg_.input(picture_input), POLLOUT, 0},
                     {sound_pending_.empty() ? -1 : ffmpeg_.input(sound_input), POLLOUT, 0},
                     {ffmpeg_.error_pipe(), POLLIN, 0}};
    poll(fds, 3, 200);
    ffmpeg_.read_errors();
    if (ffmpeg_.ended()) {
        fail(ffmpeg_says());
        return;
    }
    const auto patience = ffmpeg_.errors().empty() ? stall_timeout : stall_timeout_after_error;
    if (std::chrono::steady_clock::now() - last_taken_ > patience) {
        fail(ffmpeg_.errors().empty() ? "ffmpeg stopped taking data" : ffmpeg_says());
        ffmpeg_.kill();
    }
}

bool VideoWriter::write_some(int input, const char* bytes, std::size_t size, std::size_t& offset) {
    const int fd = ffmpeg_.input(input);
    while (fd >= 0 && offset < size) {
        const ssize_t n = write(fd, bytes + offset, size - offset);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            last_taken_ = std::chrono::steady_clock::now();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            ffmpeg_.wait();
            fail(ffmpeg_says());
            return false;
        }
    }
    return true;
}

void VideoWriter::pump(bool wait) {
    while (!failed()) {
        if (!write_some(sound_input, sound_pending_.data(), sound_pending_.size(), sound_offset_)) {
            return;
        }
        if (sound_offset_ == sound_pending_.size()) {
            sound_pending_.clear();
            sound_offset_ = 0;
        }
        while (!frames_pending_.empty()) {
            const std::vector<std::uint8_t>& picture = frames_pending_.front();
            const std::size_t size = picture.size();
            if (!write_some(picture_input, reinterpret_cast<const char*>(picture.data()), size,
                            frame_offset_)) {
                return;
            }
            if (frame_offset_ < size) {
                break;
            }
            spare_frames_.push_back(std::move(frames_pending_.front()));
            frames_pending_.pop_front();
            frame_offset_ = 0;
        }
        ffmpeg_.read_errors();
        if (!wait || frames_pending_.size() <= max_frames_pending) {
            return;
        }
        wait_for_ffmpeg();
    }
}

// ffmpeg has begun the file once it has written its header; until then it may still refuse
// the format, the codec or the size.
void VideoWriter::confirm_start() {
    struct stat s {};
    // Whether ffmpeg has settled the question: begun the file, or ended (and so refused).
    auto settled = [&] {
        if (stat(file_.temporary_path().c_str(), &s) == 0 && s.st_size > 0) {
            started_ = true;
            return true;
        }
        if (ffmpeg_.ended()) {
            fail(ffmpeg_says());
            return true;
        }
        return false;
    };
    if (settled()) {
        return;
    }
    // ffmpeg needs a packet of sound before it begins; after a few frames it has that.
    if (frames_ < 3) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (!failed() && std::chrono::steady_clock::now() < deadline) {
        pump(false);
        if (settled()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    started_ = true;  // slow, not refused: go on, and let the end tell
}

void VideoWriter::frame_done(std::uint32_t, const pc::Frame& frame) {
    if (!file_.is_open() || failed()) {
        return;
    }
    std::vector<std::uint8_t> picture;
    if (!spare_frames_.empty()) {
        picture = std::move(spare_frames_.back());
        spare_frames_.pop_back();
    }
    scale_frame(frame, options_.size, planes_for(options_.codec), picture);
    frames_pending_.push_back(std::move(picture));
    ++frames_;
    pump(true);
    if (!started_ && !failed()) {
        confirm_start();
    }
}

void VideoWriter::sound_block(std::span<const std::int16_t> samples) {
    if (!file_.is_open() || failed()) {
        return;
    }
    for (const std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        sound_pending_.push_back(static_cast<char>(u & 0xFF));
        sound_pending_.push_back(static_cast<char>(u >> 8));
    }
    samples_ += samples.size();
    pump(false);
}

std::string VideoWriter::finish() {
    if (!file_.is_open()) {
        return {};
    }
    if (frames_ == 0) {
        fail("no frame was made");
    }
    // Everything in hand goes to ffmpeg, and each pipe is closed as soon as its stream is
    // complete. ffmpeg interleaves the two: it may want the end of the sound before it takes
    // the last frames, or the reverse, so neither pipe may stay open waiting for the other.
    while (!failed()) {
        pump(false);
        if (sound_pending_.empty()) {
            ffmpeg_.close_input(sound_input);
        }
        if (frames_pending_.empty()) {
            ffmpeg_.close_input(picture_input);
        }
        if (frames_pending_.empty() && sound_pending_.empty()) {
            break;
        }
        wait_for_ffmpeg();
    }
    const bool ended_well = ffmpeg_.wait();
    if (!failed() && !ended_well) {
        fail(ffmpeg_says());
    }
    if (failed()) {
        const std::string says = ffmpeg_.errors().empty() ? failure_ : ffmpeg_says();
        file_.discard();
        return "cannot write " + file_.path().string() + ": " + says;
    }
    return file_.commit();
}

}  // namespace pelomar::host
