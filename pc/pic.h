#pragma once

// The 8259 interrupt controller (ports 20h and 21h): a request latch per line, set by a
// rising edge; a mask; in-service bits. A request is delivered when its line is unmasked and
// no line of equal or higher priority (a lower number) is in service. The non-specific
// end-of-interrupt (20h ← 20h) clears the highest-priority in-service bit.
//
// Power-on mask 0xB8: lines 0 (timer), 1 (keyboard), 2 (cascade) and 6 (floppy) enabled,
// as a BIOS leaves a PC with those devices; lines 3, 4, 5 and 7 masked.

#include <bit>
#include <cstdint>
#include <optional>

namespace pelomar::pc {

class Pic {
public:
    static constexpr std::uint8_t power_on_mask = 0xB8;

    void request(int line) {
        requests_ |= static_cast<std::uint8_t>(1u << line);
        update();
    }
    // The line to deliver now, if any; kept up to date by every change, so asking is free.
    bool has_deliverable() const { return deliverable_ >= 0; }
    std::optional<int> deliverable() const {
        return deliverable_ < 0 ? std::nullopt : std::optional<int>(deliverable_);
    }
    // The processor takes the deliverable interrupt: its request becomes in service; returns
    // the vector. Being the highest-priority request, in service it holds back all the
    // others, so nothing is deliverable after it.
    std::uint8_t acknowledge() {
        const int line = deliverable_;
        deliverable_ = -1;
        return serve(line);
    }

    // Whether a rising edge on `line` now would be delivered at once and nothing else is
    // deliverable: then request(line) followed by acknowledge() is take_request_at_once(line).
    bool takes_request_at_once(int line) const {
        // Neither masked nor held back: no bit of the mask at `line`, and none in service at
        // `line` or below it.
        const unsigned holding = (mask_ >> line & 1u) | (in_service_ & ((2u << line) - 1));
        return deliverable_ < 0 && holding == 0;
    }
    // The usual timer interrupt made short: a request that takes_request_at_once, acknowledged
    // at once. Its request latch ends clear, as acknowledge() leaves it, and the line in
    // service holds back every other, as before the edge.
    std::uint8_t take_request_at_once(int line) { return serve(line); }

    void write_command(std::uint8_t value);  // port 20h
    // The non-specific end of interrupt (20h ← 20h): the highest-priority line in service
    // is served.
    void end_of_interrupt() {
        in_service_ &= static_cast<std::uint8_t>(in_service_ - 1);  // the lowest bit set
        update();
    }
    void write_data(std::uint8_t value);  // port 21h
    std::uint8_t read_command() const { return read_in_service_ ? in_service_ : requests_; }
    std::uint8_t read_data() const { return mask_; }

    std::uint8_t mask() const { return mask_; }
    std::uint8_t requests() const { return requests_; }
    std::uint8_t in_service() const { return in_service_; }

private:
    // Line `line` goes into service, its request latch clear; returns its vector.
    std::uint8_t serve(int line) {
        const auto bit = static_cast<std::uint8_t>(1u << line);
        requests_ &= static_cast<std::uint8_t>(~bit);
        in_service_ |= bit;
        return static_cast<std::uint8_t>(vector_base_ + line);
    }
    // Works out the line to deliver: the highest-priority unmasked request, when no line of
    // its priority or higher is in service.
    void update() {
        const auto pending = static_cast<std::uint8_t>(requests_ & ~mask_);
        const int first = std::countr_zero(pending);        // 8 when none
        const int serving = std::countr_zero(in_service_);  // 8 when none
        deliverable_ = first < serving ? first : -1;
    }

    std::uint8_t mask_ = power_on_mask;
    std::uint8_t requests_ = 0;
    std::uint8_t in_service_ = 0;
    std::uint8_t vector_base_ = 0x08;
    bool read_in_service_ = false;
    // Initialization: the data-port writes still expected after ICW1.
    int init_words_left_ = 0;
    bool expect_icw4_ = false;
    bool single_ = false;
    int deliverable_ = -1;  // the line to deliver, or −1
};

}  // namespace pelomar::pc
