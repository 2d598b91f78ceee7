// Linked into every Windows test program. Under Wine the tests write to a pipe, which the C runtime
// buffers fully, so a test program that dies abruptly would leave no trace of where it was. Without
// buffering, the last test started is always in the log.
#include <cstdio>

namespace {

const bool unbuffered = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}();

}  // namespace
