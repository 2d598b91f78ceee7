// The reactive graph under a layered diamond: groups of 100 signals and 100 computed values (ten
// layers of ten, each value reading two neighbours of the layer above, the first layer ten
// signals each) and one effect per group reading the last layer. One write to a signal reaches 55
// computed values and one effect of its group, whatever the number of groups.
//
// Measured, after warm-up: the cost of one write and the deferred run it causes (the effect reads
// the last layer, which brings the whole cone up to date), allocations per write (counted by the
// replaced global operator new of bench_allocations_and_bytes), and memory per node: the tables,
// the edges and what each node holds outside them (its value and its callback).
//
// Usage: bench_reactive_graph [--iterations N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/use/src/computed.hpp"
#include "vemo_ui/use/src/effect.hpp"
#include "vemo_ui/use/src/signal.hpp"

namespace {

using namespace vemo_reactive;
using kavrel::bench::Clock;

std::uint64_t g_recomputes = 0;

constexpr int kWidth = 10;
constexpr int kLayers = 10;
constexpr int kSignalsPerGroup = kWidth * kWidth;

struct Group {
    std::vector<Signal<int>> signals;
    std::vector<Computed<int>> computed;  // layer by layer
    EffectHandle effect;
    long long last_total = 0;
};

void build_group(ui::App& app, Group& g) {
    for (int i = 0; i < kSignalsPerGroup; ++i) {
        g.signals.push_back(new_signal(app, i));
    }
    g.computed.reserve(kWidth * kLayers);
    for (int j = 0; j < kWidth; ++j) {
        g.computed.push_back(new_computed(app, [&g, j](ui::App& a) {
            ++g_recomputes;
            int sum = 0;
            for (int k = 0; k < kWidth; ++k) {
                sum += g.signals[j * kWidth + k].get(a);
            }
            return sum;
        }));
    }
    for (int layer = 1; layer < kLayers; ++layer) {
        const int above = (layer - 1) * kWidth;
        for (int j = 0; j < kWidth; ++j) {
            g.computed.push_back(new_computed(app, [&g, above, j](ui::App& a) {
                ++g_recomputes;
                return g.computed[above + j].get(a) + g.computed[above + (j + 1) % kWidth].get(a);
            }));
        }
    }
    g.effect = new_effect(app, [&g](ui::App& a) {
        long long total = 0;
        for (int j = 0; j < kWidth; ++j) {
            total += g.computed[(kLayers - 1) * kWidth + j].get(a);
        }
        g.last_total = total;
    });
}

struct Result {
    double ns_per_write = 0;
    double allocations_per_write = 0;
    double recomputes_per_write = 0;
    std::size_t nodes = 0;
    std::size_t edges = 0;
    double live_bytes_per_node = 0;   // everything the graph and its handles hold
    double table_bytes_per_node = 0;  // the node and edge tables alone
};

Result run(int groups, std::uint64_t iterations) {
    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::App app(std::move(owned));
    std::vector<Group> all(static_cast<std::size_t>(groups));

    auto rt = reactive_runtime(app);
    const auto bytes_before = kavrel::bench::live_bytes();
    for (Group& g : all) {
        build_group(app, g);
    }
    const auto live_bytes = kavrel::bench::live_bytes() - bytes_before;

    std::uint64_t next = 0;
    auto write = [&] {
        Group& g = all[next % all.size()];
        Signal<int>& s = g.signals[(next / all.size()) % kSignalsPerGroup];
        s.update(app, [](int& v) { ++v; });
        ++next;
    };
    for (std::uint64_t i = 0; i < iterations / 10 + 1000; ++i) {
        write();
    }
    const auto allocations_before = kavrel::bench::allocations();
    const auto recomputes_before = g_recomputes;
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        write();
    }
    const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const auto allocations = kavrel::bench::allocations() - allocations_before;

    Result r;
    r.ns_per_write = elapsed / static_cast<double>(iterations);
    r.allocations_per_write = static_cast<double>(allocations) / static_cast<double>(iterations);
    r.recomputes_per_write =
        static_cast<double>(g_recomputes - recomputes_before) / static_cast<double>(iterations);
    r.nodes = rt->nodes.size();
    r.edges = rt->edges.size() - rt->free_edges.size();
    r.live_bytes_per_node = static_cast<double>(live_bytes) / static_cast<double>(r.nodes);
    const std::size_t table_bytes =
        rt->nodes.capacity() * sizeof(ReactiveNode) + rt->edges.capacity() * sizeof(ReactiveEdge);
    r.table_bytes_per_node = static_cast<double>(table_bytes) / static_cast<double>(r.nodes);

    long long check = 0;
    for (Group& g : all) {
        check += g.last_total;
    }
    if (check == 0) {
        std::fprintf(stderr, "no effect ran\n");
        std::exit(1);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);
    std::printf("reactive graph, layered diamond, %llu writes each (after warm-up)\n",
                static_cast<unsigned long long>(iterations));
    std::printf("sizeof(ReactiveNode) %zu, sizeof(ReactiveEdge) %zu bytes\n", sizeof(ReactiveNode),
                sizeof(ReactiveEdge));
    std::printf("%8s %8s %8s %13s %13s %13s %15s %16s\n", "signals", "computed", "edges", "ns/write+run",
                "allocs/write", "recomp/write", "live bytes/node", "table bytes/node");
    for (int groups : {1, 10, 100}) {
        const Result r = run(groups, iterations);
        std::printf("%8d %8d %8zu %13.1f %13.3f %13.1f %15.1f %16.1f\n", groups * kSignalsPerGroup,
                    groups * kWidth * kLayers, r.edges, r.ns_per_write, r.allocations_per_write,
                    r.recomputes_per_write, r.live_bytes_per_node, r.table_bytes_per_node);
    }
    return 0;
}
