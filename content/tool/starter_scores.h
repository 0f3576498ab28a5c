#pragma once

// The demo's own three scores, built into the tool for the starter project.

#include <string_view>

namespace pelomar::content {

std::string_view starter_score(int scene);  // scene 1..3

}  // namespace pelomar::content
