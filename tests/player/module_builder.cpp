#include "tests/player/module_builder.h"

#include <algorithm>

namespace pelomar::test {

ModuleBuilder::ModuleBuilder(int records) : records_(records), samples_(records) {}

ModuleBuilder ModuleBuilder::with_31_samples(const std::string& signature) {
    ModuleBuilder b(31);
    for (std::size_t i = 0; i < 4 && i < signature.size(); ++i) {
        b.header_[1080 + i] = static_cast<std::uint8_t>(signature[i]);
    }
    b.header_[950] = 1;
    return b;
}

ModuleBuilder ModuleBuilder::with_15_samples() {
    ModuleBuilder b(15);
    b.header_[470] = 1;
    return b;
}

ModuleBuilder& ModuleBuilder::song(std::uint8_t length, const std::vector<std::uint8_t>& orders) {
    header_[records_ == 31 ? 950 : 470] = length;
    for (std::size_t i = 0; i < orders.size() && i < 128; ++i) {
        order(static_cast<std::uint8_t>(i), orders[i]);
    }
    return *this;
}

ModuleBuilder& ModuleBuilder::order(std::uint8_t index, std::uint8_t pattern) {
    header_[(records_ == 31 ? 952 : 472) + index] = pattern;
    return *this;
}

ModuleBuilder& ModuleBuilder::cell(std::uint8_t pattern, std::uint8_t row, std::uint8_t channel,
                                   std::uint8_t sample, std::uint16_t period, std::uint8_t effect,
                                   std::uint8_t parameter) {
    return cell_bytes(
        pattern, row, channel,
        {static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)),
         static_cast<std::uint8_t>(period & 0xFF),
         static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)), parameter});
}

ModuleBuilder& ModuleBuilder::cell_bytes(std::uint8_t pattern, std::uint8_t row,
                                         std::uint8_t channel, std::array<std::uint8_t, 4> bytes) {
    if (patterns_.size() <= pattern) {
        patterns_.resize(pattern + 1u, std::array<std::uint8_t, 1024>{});
    }
    std::copy(bytes.begin(), bytes.end(), patterns_[pattern].begin() + 16 * row + 4 * channel);
    return *this;
}

ModuleBuilder& ModuleBuilder::sample(int k, const std::vector<std::uint8_t>& bytes) {
    samples_[k - 1] = bytes;
    const std::size_t record = 20 + 30 * static_cast<std::size_t>(k - 1);
    header_[record + 22] = static_cast<std::uint8_t>((bytes.size() / 2) >> 8);
    header_[record + 23] = static_cast<std::uint8_t>((bytes.size() / 2) & 0xFF);
    return *this;
}

ModuleBuilder& ModuleBuilder::sample_words(int k, std::uint16_t words, std::uint8_t fill) {
    return sample(k, std::vector<std::uint8_t>(2 * static_cast<std::size_t>(words), fill));
}

std::size_t ModuleBuilder::pattern_count() const {
    const std::size_t orders = records_ == 31 ? 952 : 472;
    return *std::max_element(header_.begin() + orders, header_.begin() + orders + 128) + 1u;
}

std::size_t ModuleBuilder::sample_offset(int k) const {
    std::size_t at = pattern_offset() + 1024 * pattern_count();
    for (int i = 1; i < k; ++i) {
        at += samples_[i - 1].size();
    }
    return at;
}

std::vector<std::uint8_t> ModuleBuilder::bytes() const {
    std::vector<std::uint8_t> out(header_.begin(), header_.begin() + pattern_offset());
    for (std::size_t p = 0; p < pattern_count(); ++p) {
        if (p < patterns_.size()) {
            out.insert(out.end(), patterns_[p].begin(), patterns_[p].end());
        } else {
            out.insert(out.end(), 1024, 0);
        }
    }
    for (const auto& data : samples_) {
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

}  // namespace pelomar::test
