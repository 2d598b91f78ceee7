#pragma once

// Runs a piece of work on a thread with a stack of a chosen size: 1 MiB is what a Windows program's
// main thread gets, so input that recurses deeply must be refused within it.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace kavrel::bundle::testing {

inline constexpr std::size_t kWindowsMainStack = std::size_t{1} << 20;

inline void run_on_stack(std::size_t stack_size, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    auto* job = const_cast<std::function<void()>*>(&work);
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<std::function<void()>*>(argument))();
            return nullptr;
        },
        job);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        throw std::runtime_error("no thread with the stack size asked for");
    }
    pthread_join(thread, nullptr);
}

}  // namespace kavrel::bundle::testing
