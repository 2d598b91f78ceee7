#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "kavrel-bundle/src/core/system_error.hpp"

namespace kavrel::bundle {

// The engine's one error type. Every payload is already display text: paths and system errors are
// turned into text where the failure happens.
class InstallError {
public:
    struct Manifest {
        std::string reason;
        bool operator==(const Manifest&) const = default;
    };
    struct Damaged {
        std::string reason;
        bool operator==(const Damaged&) const = default;
    };
    struct Open {
        std::string app_name;
        bool operator==(const Open&) const = default;
    };
    struct InUse {
        std::string path;
        bool operator==(const InUse&) const = default;
    };
    struct Folder {
        std::string reason;
        bool operator==(const Folder&) const = default;
    };
    struct Write {
        std::string path;
        std::string error;
        bool operator==(const Write&) const = default;
    };
    // A file an uninstall couldn't delete; it stays listed for the next one.
    struct Remove {
        std::string path;
        std::string error;
        bool operator==(const Remove&) const = default;
    };
    struct Registry {
        std::string error;
        bool operator==(const Registry&) const = default;
    };
    using Value = std::variant<Manifest, Damaged, Open, InUse, Folder, Write, Remove, Registry>;

    // Implicit from any variant, so `return InstallError::Open{name};` reads naturally.
    template <class T>
        requires std::is_constructible_v<Value, T&&>
    InstallError(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor)

    static InstallError manifest(std::string reason) { return Manifest{std::move(reason)}; }
    static InstallError damaged(std::string_view reason) { return Damaged{std::string(reason)}; }
    static InstallError write(const std::filesystem::path& path, const SystemError& error);
    static InstallError remove(const std::filesystem::path& path, const SystemError& error);
    static InstallError registry(const SystemError& error) { return Registry{error.display()}; }

    const Value& value() const { return value_; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

    // The display text, exactly as the user reads it.
    std::string message() const;

    bool operator==(const InstallError&) const = default;

private:
    Value value_;
};

}  // namespace kavrel::bundle
