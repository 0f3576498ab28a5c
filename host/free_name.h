#pragma once

// Names for the files that the program makes in the working directory on its own: the first
// that nothing has taken, not even a link to nowhere, so that no earlier file is replaced.

#include <filesystem>
#include <string_view>

namespace pelomar::host {

// How the first name of the series looks: pelomar-1.EXT, or pelomar.EXT (then pelomar-2.EXT).
enum class FirstName { numbered, plain };

struct FreeName {
    std::filesystem::path path;
    int number;  // N of pelomar-N.EXT; 1 for the plain name
};

FreeName first_free_name(std::string_view extension, FirstName first = FirstName::numbered);

}  // namespace pelomar::host
