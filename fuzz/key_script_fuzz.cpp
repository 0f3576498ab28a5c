// Parses the fuzzer's bytes as a key script and as a command line.

#include <string>
#include <vector>

#include "app/command_line.h"
#include "pc/key_script.h"

using namespace pelomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pc::parse_key_script(text);

    // Words separated by NUL bytes become the arguments.
    std::vector<std::string> words{"pelomar"};
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    app::parse_command_line(static_cast<int>(argv.size()), argv.data(), "/data");
    return 0;
}
