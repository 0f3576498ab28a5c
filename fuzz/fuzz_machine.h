#pragma once

// A fresh emulated PC whose data directory holds one file made of the fuzzer's bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pc/pc.h"

namespace pelomar::fuzz {

class FuzzMachine {
public:
    FuzzMachine(const std::string& name, const std::uint8_t* data, std::size_t size) {
        static const std::filesystem::path dir = [] {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "pelomar-fuzz-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::abort();
            }
            return std::filesystem::path(pattern);
        }();
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        pc::PcConfig config;
        config.data_dir = dir;
        config.stop_after_frame = 40;
        pc::PcSinks sinks;
        sinks.errors = &errors_;
        pc_ = std::make_unique<pc::Pc>(config, sinks);
    }

    pc::Pc& pc() { return *pc_; }

private:
    std::ostringstream errors_;
    std::unique_ptr<pc::Pc> pc_;
};

}  // namespace pelomar::fuzz
