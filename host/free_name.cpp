#include "host/free_name.h"

#include <string>
#include <system_error>

namespace pelomar::host {

FreeName first_free_name(std::string_view extension, FirstName first) {
    const std::string suffix = "." + std::string(extension);
    for (int n = 1;; ++n) {
        std::filesystem::path name = n == 1 && first == FirstName::plain
                                         ? "pelomar" + suffix
                                         : "pelomar-" + std::to_string(n) + suffix;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) {
            return {std::move(name), n};
        }
    }
}

}  // namespace pelomar::host
