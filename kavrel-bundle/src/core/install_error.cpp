/*
 * Builds the error payloads that carry a path, and words each stored payload for the user. The two
 * factories turn paths and system errors into text at once, so message() only joins strings
 * already held in the variant.
 */
#include "kavrel-bundle/src/core/install_error.hpp"

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel::bundle {

namespace {

// Gathers the call operators of several lambdas in one object, so std::visit picks the one that
// takes the payload held; an alternative without a lambda stops the build.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Clang 16 (the fuzz build) doesn't deduce aggregate template arguments without a guide.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

InstallError InstallError::write(const std::filesystem::path& path, const SystemError& error) {
    return Write{path_to_utf8(path), error.display()};
}

InstallError InstallError::remove(const std::filesystem::path& path, const SystemError& error) {
    // A file in use becomes its own payload, which has no field for the system's text, since its
    // message tells the user what to close.
    if (error.kind() == SystemError::Kind::InUse) {
        return InUse{path_to_utf8(path)};
    }
    return Remove{path_to_utf8(path), error.display()};
}

std::string InstallError::message() const {
    return std::visit(
        Overloaded{
            [](const Manifest& e) { return "the manifest is invalid: " + e.reason; },
            [](const Damaged& e) { return "the setup file is damaged: " + e.reason + ". Download it again."; },
            [](const Open& e) { return e.app_name + " is open. Close it, then try again."; },
            [](const InUse& e) { return e.path + " is in use. Close the programs using it, then try again."; },
            [](const Folder& e) { return "the folder can't be used: " + e.reason; },
            [](const Write& e) { return e.path + " couldn't be written: " + e.error; },
            [](const Remove& e) {
                return e.path + " couldn't be removed: " + e.error + ". Uninstall again to remove it.";
            },
            [](const Registry& e) { return "the app couldn't be added to Installed apps: " + e.error; },
        },
        value_);
}

}  // namespace kavrel::bundle
