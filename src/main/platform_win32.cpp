#include "src/main/platform.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "kavrel-bundle/src/win32_text.hpp"

namespace kavrel {

void prepare_standard_output() {
    // Lines end in "\n" alone, as the protocol says, not in the console's CR LF.
    (void)_setmode(_fileno(stdout), _O_BINARY);
}

std::optional<std::filesystem::path> bundle_file_from_environment() {
    const wchar_t* value = _wgetenv(L"KAVREL_BUNDLE");
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(bundle::utf8_from_wide(argv[i]));
    }
    return arguments;
}

}  // namespace kavrel
