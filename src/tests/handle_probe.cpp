// Started by the process tests in place of a real program: tells whether a file that its starter
// held open reached it. Given the starter's handle (Windows) or descriptor (POSIX) as a decimal
// number, the file's path and an answer path, it writes "inherited" when that number names the same
// file in this process, else "not inherited".
#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

bool holds_file(unsigned long long value, const char* path) {
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
    BY_HANDLE_FILE_INFORMATION held{};
    if (!GetFileInformationByHandle(handle, &held)) {
        return false;
    }
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION named{};
    const bool read = GetFileInformationByHandle(file, &named);
    CloseHandle(file);
    return read && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
#else
    struct stat held {};
    struct stat named {};
    return ::fstat(static_cast<int>(value), &held) == 0 && ::stat(path, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const bool inherited = holds_file(std::strtoull(argv[1], nullptr, 10), argv[2]);
    std::ofstream(argv[3], std::ios::binary) << (inherited ? "inherited" : "not inherited");
    return 0;
}
