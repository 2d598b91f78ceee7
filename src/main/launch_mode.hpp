#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "kavrel-bundle/src/format/archive.hpp"

namespace kavrel {

// What start-up hands to the window: which screens it shows and what it works on. The bundle and
// the program bytes are shared with the window's state and its jobs and live as long as the
// longest holder.
class LaunchMode {
  public:
    // A bundle with app files, run as the installer.
    struct Install {
        std::shared_ptr<const bundle::Bundle> bundle;
        bundle::SharedBytes program;  // the program file in front of its archive
    };
    // A bundle without app files: the installed uninstaller.
    struct Uninstall {
        std::filesystem::path folder;
        std::shared_ptr<const bundle::Bundle> bundle;
    };
    // A setup file that can't be used, with the text the window shows.
    struct Unusable {
        std::string message;
    };
    // The program carries no bundle.
    struct Empty {};
    using Value = std::variant<Install, Uninstall, Unusable, Empty>;

    template <class T>
    requires std::is_constructible_v<Value, T&&> LaunchMode(T&& value)
        : value_(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor)

    const Value& value() const { return value_; }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

  private:
    Value value_;
};

}  // namespace kavrel
