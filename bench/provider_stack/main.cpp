// The provider stack's own cost, on the headless platform's App: one provider's push and pop (what
// a provider element does around each phase of its child) and `current_locale` with four contexts
// on the stack, the locale in the outermost, so the reader walks them all. Measured after warm-up:
// the time of one operation and the allocations made (counted by the replaced global operator new
// of bench_allocations). The targets: no allocation after warm-up, a push and pop under 100 ns,
// `current_locale` at depth 4 under 50 ns.
//
// Usage: bench_provider_stack [--iterations N]   (operations; 200,000 when not given)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace {

using kavrel::bench::Clock;
namespace providers = vemo_ui::components::providers;

struct Figures {
    double nanoseconds = 0;
    std::uint64_t allocations = 0;
};

template <class F>
Figures measure(std::uint64_t iterations, F&& operation) {
    for (std::uint64_t i = 0; i < iterations / 10 + 1000; ++i) {
        operation();
    }
    const std::uint64_t allocations_before = kavrel::bench::allocations();
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        operation();
    }
    const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {elapsed / static_cast<double>(iterations), kavrel::bench::allocations() - allocations_before};
}

void report(const char* name, const Figures& f, double target_ns) {
    std::printf("%-44s %8.1f ns (target < %.0f) %llu allocations\n", name, f.nanoseconds, target_ns,
                static_cast<unsigned long long>(f.allocations));
}

providers::ContextHandle context(bool with_locale) {
    providers::ProviderContext built;
    if (with_locale) {
        built.locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
        built.delays = providers::DelaySettings{};
    }
    built.safe_area_applied = true;
    return std::make_shared<const providers::ProviderContext>(std::move(built));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);
    ui::App app(std::make_unique<ui::HeadlessPlatform>());
    const providers::ContextHandle app_context = context(true);
    const providers::ContextHandle frame_context = context(false);
    std::size_t sink = 0;

    // Under the App's context, as the window frame's provider runs inside it.
    const providers::ScopeGuard outer = providers::push_provider_entry(app_context, nullptr, app);
    const Figures push_pop = measure(iterations, [&] {
        const providers::ScopeGuard guard = providers::push_provider_entry(frame_context, nullptr, app);
        sink += providers::provider_stack(app).entries.size();
    });
    report("push and pop of one provider's context", push_pop, 100);

    const providers::ScopeGuard second = providers::push_provider_entry(frame_context, nullptr, app);
    const providers::ScopeGuard third = providers::push_provider_entry(frame_context, nullptr, app);
    const providers::ScopeGuard fourth = providers::push_provider_entry(frame_context, nullptr, app);
    const Figures locale = measure(iterations, [&] { sink += providers::current_locale(app).tag.size(); });
    report("current_locale with 4 contexts on the stack", locale, 50);

    std::printf("(sink %zu)\n", sink);
    return push_pop.allocations == 0 && locale.allocations == 0 ? 0 : 1;
}
