// The app of the process tests' bundles: when started, it writes the folder it was started in to
// "launched.txt" in that folder, so a test can see that it ran and from where.
#include <filesystem>
#include <fstream>
#include <system_error>

int main() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    if (error) {
        return 1;
    }
    std::ofstream marker(folder / "launched.txt", std::ios::binary);
    const std::u8string text = folder.u8string();
    marker.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
    return marker ? 0 : 1;
}
