// The emulated PC held at the same point as the DOS test program: the demo runs on our PC
// through the same freezing machine, and at the point this writes FROZEN.TXT as the test
// program does and a PNG of the first frame drawn wholly from the frozen state (640 × 400,
// as --screenshot saves them).
//
//   frozen_reference DATA_DIR DEVICE SCENE ITERATIONS OUT_DIR

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "driver/run_demo.h"
#include "freeze/freezing_machine.h"
#include "host/png_writer.h"
#include "pc/pc.h"

namespace {

using namespace pelomar;

class FrameCapture final : public pc::FrameSink {
public:
    explicit FrameCapture(std::filesystem::path path) : path_(std::move(path)) {}
    bool wants_frame(std::uint32_t number) const override { return number == wanted_; }
    void frame_done(std::uint32_t number, const pc::Frame& frame) override {
        if (number == wanted_) {
            error_ = host::write_png(path_, frame.rgb());
            done_ = true;
        }
    }
    void want(std::uint32_t number) { wanted_ = number; }
    bool done() const { return done_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path path_;
    std::uint32_t wanted_ = 0xFFFF'FFFF;
    bool done_ = false;
    std::string error_;
};

struct Frozen {};

class NativeFreezer final : public freeze::FreezingMachine {
public:
    NativeFreezer(pc::Pc& pc, freeze::FreezePoint point, FrameCapture& capture,
                  std::filesystem::path report_path)
        : FreezingMachine(pc, point), pc_(pc), capture_(capture), report_path_(report_path) {}

private:
    [[noreturn]] void frozen(freeze::FreezeReport report) override {
        char text[freeze::report_capacity];
        const std::size_t length = freeze::format_report(report, pc_, text, sizeof text);
        std::ofstream(report_path_, std::ios::binary)
            .write(text, static_cast<std::streamsize>(length));
        // The frame now being scanned may still show the address written before the last
        // retrace; the next one is drawn wholly from the frozen state.
        capture_.want(pc_.frame_number() + 1);
        while (!capture_.done()) {
            pc_.wait_for_frame();
        }
        throw Frozen{};
    }

    pc::Pc& pc_;
    FrameCapture& capture_;
    std::filesystem::path report_path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: frozen_reference DATA_DIR DEVICE SCENE ITERATIONS OUT_DIR\n";
        return 2;
    }
    const std::string tail = std::string(argv[2]) + " " + argv[3] + " " + argv[4];
    freeze::FreezePoint point;
    if (!freeze::parse_freeze_point(tail.data(), tail.size(), point)) {
        std::cerr << "frozen_reference: not a point: " << tail << "\n";
        return 2;
    }
    const std::filesystem::path out = argv[5];
    FrameCapture capture(out / "frozen.png");
    pc::PcConfig config;
    config.data_dir = argv[1];
    pc::PcSinks sinks;
    sinks.frames = &capture;
    pc::Pc pc(config, sinks);
    NativeFreezer freezer(pc, point, capture, out / "FROZEN.TXT");
    try {
        driver::run_demo(freezer);
    } catch (const Frozen&) {
        if (!capture.error().empty()) {
            std::cerr << "frozen_reference: " << capture.error() << "\n";
            return 3;
        }
        return 0;
    } catch (const machine::ProgramExit& exit) {
        std::cerr << "frozen_reference: the demo ended (code " << int(exit.code)
                  << ") before the point\n";
        return 1;
    }
    return 1;
}
