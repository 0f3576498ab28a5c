#include "pc/port_decode.h"

#include "machine/hardware.h"

#include "pc/parallel_port.h"
#include "pc/vga.h"

namespace pelomar::pc {

namespace port = machine::port;

PortDecode::PortDecode(std::uint16_t lpt1, std::uint16_t lpt2)
    : lpt1_(lpt1), lpt2_(lpt2), table_(2 * 0x10000) {
    for (std::uint32_t port = 0; port < 0x10000; ++port) {
        const auto p = static_cast<std::uint16_t>(port);
        table_[2 * port] = decode(p, PortAccess::read);
        table_[2 * port + 1] = decode(p, PortAccess::write);
    }
}

PortOwner PortDecode::decode(std::uint16_t port, PortAccess access) const {
    const bool read = access == PortAccess::read;
    if (Vga::owns_port(port)) {
        return read && port == port::input_status ? PortOwner::vga_input_status : PortOwner::vga;
    }
    switch (port) {
        case port::pic_command:
            return PortOwner::pic_command;
        case port::pic_mask:
            return PortOwner::pic_data;
        case port::timer0:
        case port::timer1:
        case port::timer2:
        case port::timer_control:
            return PortOwner::timer;
        case port::keyboard_data:
            if (read) {
                return PortOwner::keyboard_data;
            }
            break;
        case port::speaker_control:
            return PortOwner::speaker;
        case port::keyboard_status:
            if (read) {
                return PortOwner::keyboard_status;
            }
            break;
        default:
            break;
    }
    if (ParallelPort::register_of(lpt1_, port) >= 0) {
        return PortOwner::lpt1;
    }
    if (ParallelPort::register_of(lpt2_, port) >= 0) {
        return PortOwner::lpt2;
    }
    return PortOwner::none;
}

}  // namespace pelomar::pc
