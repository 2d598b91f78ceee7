#pragma once

// Windows only: helpers for the tests that run against the real system (under Wine in CI): a
// scratch folder, a file held open without sharing, a scoped environment variable, unique names.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle::testing {

namespace fs = std::filesystem;

// A name no other test process uses at the same time: the prefix, the process id and a counter.
inline std::string unique_name(std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    return std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(counter++);
}

inline fs::path system_temp() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return fs::path(std::wstring(buffer, length));
}

// A fresh folder under the temporary folder, deleted with everything in it at the end.
class TempFolder {
  public:
    TempFolder() : path_(system_temp() / fs::path(unique_name("kavrel-test"))) {
        if (!fsops::create_directories(path_)) {
            ADD_FAILURE() << "can't create " << path_.string();
        }
    }
    ~TempFolder() { (void)fsops::remove_tree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

  private:
    fs::path path_;
};

// Keeps a file open without sharing, as another program holding it would.
class HeldFile {
  public:
    explicit HeldFile(const fs::path& path, DWORD share = 0)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {
        if (handle_ == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "can't hold " << path.string() << ": error " << GetLastError();
        }
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void release() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
};

// Sets (or, with nothing, removes) an environment variable for the scope, then restores it.
class ScopedEnv {
  public:
    ScopedEnv(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            old_ = std::wstring(buffer, length);
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::wstring>& value) {
        SetEnvironmentVariableW(name_, value ? value->c_str() : nullptr);
    }
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline void write_text(const fs::path& path, std::string_view text) {
    ASSERT_TRUE(fsops::create_directories(path.parent_path()));
    ASSERT_TRUE(fsops::write_file(path, text, fsops::FileMode::Regular));
}

inline std::optional<std::string> read_text(const fs::path& path) {
    auto bytes = fsops::read_file(path);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

inline bool exists_here(const fs::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kavrel::bundle::testing
