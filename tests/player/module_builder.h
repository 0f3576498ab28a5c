#pragma once

// Builds four-channel module files for the tests, in either layout: song, order table,
// pattern cells as the file holds them (sample number and period), and sample records.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelomar::test {

class ModuleBuilder {
public:
    // 31 sample records and this signature at bytes 1080..1083 (any four characters: an
    // unknown one makes the file a 15-sample module to the loader, with its bytes in place).
    static ModuleBuilder with_31_samples(const std::string& signature = "M.K.");
    // 15 sample records, no signature.
    static ModuleBuilder with_15_samples();

    ModuleBuilder& song(std::uint8_t length, const std::vector<std::uint8_t>& orders);
    ModuleBuilder& order(std::uint8_t index, std::uint8_t pattern);
    // One cell as the file holds it: sample number 0..255, 12-bit period, effect and parameter.
    ModuleBuilder& cell(std::uint8_t pattern, std::uint8_t row, std::uint8_t channel,
                        std::uint8_t sample, std::uint16_t period, std::uint8_t effect = 0,
                        std::uint8_t parameter = 0);
    // Raw bytes of a cell.
    ModuleBuilder& cell_bytes(std::uint8_t pattern, std::uint8_t row, std::uint8_t channel,
                              std::array<std::uint8_t, 4> bytes);
    // Record k's sample data (its length word becomes bytes.size() / 2).
    ModuleBuilder& sample(int k, const std::vector<std::uint8_t>& bytes);
    // Record k's length word, with that many words of `fill` as its data.
    ModuleBuilder& sample_words(int k, std::uint16_t words, std::uint8_t fill = 0);

    int records() const { return records_; }
    // Where the patterns start in the file, and where record k's data starts.
    std::size_t pattern_offset() const { return records_ == 31 ? 1084 : 600; }
    std::size_t sample_offset(int k) const;
    // Patterns written: the highest pattern number in the order table, plus one.
    std::size_t pattern_count() const;

    std::vector<std::uint8_t> bytes() const;

private:
    explicit ModuleBuilder(int records);

    int records_;
    std::array<std::uint8_t, 1084> header_{};
    std::vector<std::array<std::uint8_t, 1024>> patterns_;
    std::vector<std::vector<std::uint8_t>> samples_;  // record k at k − 1
};

}  // namespace pelomar::test
