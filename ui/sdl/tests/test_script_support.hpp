#pragma once

// What the tests of the test seam share: setting UI_TEST_SCRIPT, and reading back what a script
// wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ui::testing {

// Sets UI_TEST_SCRIPT; an empty value unsets it.
inline void set_script_variable(const std::string& value) {
#ifdef _WIN32
    _putenv_s("UI_TEST_SCRIPT", value.c_str());
#else
    if (value.empty()) {
        unsetenv("UI_TEST_SCRIPT");
    } else {
        setenv("UI_TEST_SCRIPT", value.c_str(), 1);
    }
#endif
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path as the script names it: UTF-8 text.
inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A test with a fresh folder for its scripts and outputs, removed at the end, when UI_TEST_SCRIPT
// is unset again.
class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = std::filesystem::temp_directory_path() / ("ui-script-" + std::to_string(stamp));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        set_script_variable("");
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path dir;
};

}  // namespace ui::testing
