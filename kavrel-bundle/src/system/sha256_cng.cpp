#include "kavrel-bundle/src/system/sha256.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "kavrel-bundle/src/core/windows_error.hpp"

namespace kavrel::bundle {

namespace {

// CNG's functions, found at run time: bcrypt.dll is not one of the system's known DLLs, so a
// load-time import of it would be searched for beside the program first.
struct Cng {
    decltype(&BCryptOpenAlgorithmProvider) open_algorithm_provider = nullptr;
    decltype(&BCryptCreateHash) create_hash = nullptr;
    decltype(&BCryptHashData) hash_data = nullptr;
    decltype(&BCryptFinishHash) finish_hash = nullptr;
    decltype(&BCryptDestroyHash) destroy_hash = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) close_algorithm_provider = nullptr;
};

template <class Function>
bool resolve(HMODULE module, const char* name, Function& function) {
    const FARPROC found = GetProcAddress(module, name);
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
    return found != nullptr;
}

std::expected<Cng, SystemError> load_cng() {
    // Kept loaded for the rest of the process.
    const HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return std::unexpected(last_windows_error());
    }
    Cng cng;
    if (!resolve(module, "BCryptOpenAlgorithmProvider", cng.open_algorithm_provider) ||
        !resolve(module, "BCryptCreateHash", cng.create_hash) ||
        !resolve(module, "BCryptHashData", cng.hash_data) ||
        !resolve(module, "BCryptFinishHash", cng.finish_hash) ||
        !resolve(module, "BCryptDestroyHash", cng.destroy_hash) ||
        !resolve(module, "BCryptCloseAlgorithmProvider", cng.close_algorithm_provider)) {
        return std::unexpected(last_windows_error());
    }
    return cng;
}

const std::expected<Cng, SystemError>& cng() {
    static const std::expected<Cng, SystemError> loaded = load_cng();
    return loaded;
}

[[noreturn]] void fail(const char* step, NTSTATUS status) {
    std::fprintf(stderr, "kavrel: CNG could not compute SHA-256 (%s, status 0x%08lx)\n", step,
                 static_cast<unsigned long>(status));
    std::abort();
}

}  // namespace

std::expected<void, SystemError> sha256_ready() {
    if (const auto& loaded = cng(); !loaded) {
        return std::unexpected(loaded.error());
    }
    return {};
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> parts[] = {bytes};
    return sha256_of_parts(parts);
}

Sha256Digest sha256_of_parts(std::span<const std::span<const std::uint8_t>> parts) {
    // The program asked `sha256_ready` first. The CNG calls then fail only when the system's SHA-256
    // provider is unusable; no input can cause that, and there is no sound digest to return instead.
    const auto& loaded = cng();
    if (!loaded) {
        std::fprintf(stderr, "kavrel: SHA-256 is not available: %s\n", loaded.error().display().c_str());
        std::abort();
    }
    const Cng& api = *loaded;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    NTSTATUS status = api.open_algorithm_provider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptOpenAlgorithmProvider", status);
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    status = api.create_hash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptCreateHash", status);
    }
    // BCryptHashData takes a 32-bit length, so a large input goes in pieces.
    constexpr std::size_t kChunk = std::numeric_limits<ULONG>::max() & ~std::size_t{0xFFFF};
    for (std::span<const std::uint8_t> rest : parts) {
        while (!rest.empty()) {
            const std::size_t size = std::min(rest.size(), kChunk);
            // BCryptHashData does not write its input; the prototype just lacks the const.
            status = api.hash_data(hash, const_cast<PUCHAR>(rest.data()), static_cast<ULONG>(size), 0);
            if (!BCRYPT_SUCCESS(status)) {
                fail("BCryptHashData", status);
            }
            rest = rest.subspan(size);
        }
    }
    Sha256Digest digest{};
    status = api.finish_hash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptFinishHash", status);
    }
    api.destroy_hash(hash);
    api.close_algorithm_provider(algorithm, 0);
    return digest;
}

}  // namespace kavrel::bundle
