#pragma once

// A tracker's module (ProTracker-style, four channels, 31 or 15 samples) made into one that the
// demo's player plays as close to the tracker as it can: looped samples unrolled into one-shot
// samples long enough for their longest note, default volumes baked into the sample data,
// notes moved to the player's 36 periods, and the effects it cannot play dropped. Every loss
// is listed, by pattern, row and channel where it has one.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content/formats/module_format.h"

namespace pelomar::content {

struct ImportedModule {
    Module module;
    std::vector<std::string> done;    // what was changed without loss
    std::vector<std::string> losses;  // what the demo's player will not play as the tracker did
};

// Throws ContentError when the bytes are not a whole module.
ImportedModule import_module(std::span<const std::uint8_t> bytes);

}  // namespace pelomar::content
