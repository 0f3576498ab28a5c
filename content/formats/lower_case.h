#pragma once

// Text without regard to case: A-Z made a-z, as the project file's names and file
// extensions are compared.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace pelomar::content {

// The text with A-Z made a-z; other bytes stay as they are.
inline std::string lower_case(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace pelomar::content
