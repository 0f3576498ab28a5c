#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/sinks.h"

namespace pelomar::host {

// Streams the sound output into a WAV file: 16-bit mono PCM. The header's sizes are written
// when the file is finished.
class WavWriter final : public pc::SoundSink {
public:
    // Creates the file; returns an error text, empty on success.
    std::string open(const std::filesystem::path& path, std::uint32_t sample_rate);
    void sound_block(std::span<const std::int16_t> samples) override;
    // Completes the header and closes the file; returns an error text, empty on success.
    std::string finish();

    std::uint64_t samples_written() const { return samples_; }

private:
    void write_header();

    std::filesystem::path path_;
    std::ofstream out_;
    std::uint32_t sample_rate_ = 0;
    std::uint64_t samples_ = 0;
    std::vector<char> bytes_;  // little-endian form of one block
};

}  // namespace pelomar::host
