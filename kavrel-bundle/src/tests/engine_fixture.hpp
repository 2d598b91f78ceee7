#pragma once

// Helpers shared by the install engine's tests: a scratch folder, files held in use through flock,
// small bundles, and reading back what landed on disk.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"

namespace kavrel::bundle::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, deleted with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kavrel-test-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = fs::path(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view relative) const { return path_ / relative; }

  private:
    fs::path path_;
};

// Keeps a file "in use" the way the POSIX backend sees it: another open file description holds a
// shared flock, as a running program's loader would on Windows.
class HeldFile {
  public:
    explicit HeldFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_SH) != 0) {
            ADD_FAILURE() << "can't hold " << path;
        }
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_;
};

// Sets an environment variable for the scope, restoring the earlier value afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

inline Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The file's content, or nothing when it can't be read.
inline std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool exists_here(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found &&
           fs::symlink_status(path, ignored).type() != fs::file_type::none;
}

inline unsigned permission_bits(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777u;
}

// Every entry below a folder, relative, with "/" between components, sorted.
inline std::vector<std::string> tree_of(const fs::path& folder) {
    std::vector<std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        entries.push_back(fs::relative(it->path(), folder).generic_string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

inline Manifest test_manifest(std::string exe = "app.exe") {
    Manifest manifest;
    manifest.id = "demo-app";
    manifest.name = "Demo";
    manifest.version = "1.0";
    manifest.exe = std::move(exe);
    return manifest;
}

// A bundle of the given app files, in order, with the test manifest.
inline Bundle test_bundle(std::vector<std::pair<std::string, std::string>> files,
                          std::string exe = "app.exe") {
    Bundle bundle;
    bundle.manifest = test_manifest(std::move(exe));
    for (auto& [path, content] : files) {
        bundle.files.push_back(AppFile{path, bytes_of(content)});
    }
    return bundle;
}

inline const Bytes& program_bytes() {
    static const Bytes bytes = bytes_of("MZ the installer's own program bytes");
    return bytes;
}

}  // namespace kavrel::bundle::testing
