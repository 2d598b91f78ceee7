// Random graphs against a plain evaluation: seeded signals, computed values with conditional reads
// and results that often recompute to an equal value, and effects, some of them dropped on the way.
// After every batch of writes each live effect has seen, and each computed value reads, what
// evaluating the same formulas directly over the signals gives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "vemo_ui/use/src/tests/graph_fixture.hpp"

namespace vemo_reactive {
namespace {

using testing::GraphTest;

// cond odd ? a + b : c · 2, then modulo `mod`. Operands name signals (below the signal count) or
// computed values (after them); a computed value only names nodes made before it.
struct Formula {
    std::size_t cond, a, b, c;
    int mod;
};

struct RandomGraph {
    std::mt19937 random;
    std::size_t signal_count;
    std::vector<int> values;  // what the signals hold, kept beside the graph
    std::vector<Signal<int>> signals;
    std::vector<Formula> computed_formulas;
    std::vector<std::unique_ptr<Computed<int>>> computed;  // fixed places: formulas read them by index
    struct Observer {
        Formula formula;
        EffectHandle handle;
        std::optional<int> seen;
        int runs = 0;
        bool dropped = false;
    };
    std::vector<std::unique_ptr<Observer>> effects;

    explicit RandomGraph(std::uint32_t seed) : random(seed) {}

    std::size_t pick(std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    }

    Formula random_formula(std::size_t operands) {
        static constexpr int kMods[] = {2, 3, 5, 1000};
        return {pick(operands), pick(operands), pick(operands), pick(operands), kMods[pick(4)]};
    }

    // Through the graph, as a compute or effect callback reads.
    int read(ui::App& app, std::size_t operand) const {
        return operand < signal_count ? signals[operand].get(app)
                                      : computed[operand - signal_count]->get(app);
    }
    int apply(const Formula& f, const std::function<int(std::size_t)>& operand) const {
        const int value = operand(f.cond) % 2 != 0 ? operand(f.a) + operand(f.b) : operand(f.c) * 2;
        return value % f.mod;
    }
    // Directly over the signals' values.
    int plain(std::size_t operand) const {
        if (operand < signal_count) {
            return values[operand];
        }
        return apply(computed_formulas[operand - signal_count], [&](std::size_t o) { return plain(o); });
    }
};

class GraphDifferential : public GraphTest {
  protected:
    void build(RandomGraph& g) {
        g.signal_count = 3 + g.pick(4);
        for (std::size_t i = 0; i < g.signal_count; ++i) {
            g.values.push_back(static_cast<int>(g.pick(4)));
            g.signals.push_back(new_signal(app, g.values.back()));
        }
        const std::size_t computed_count = 2 + g.pick(8);
        for (std::size_t i = 0; i < computed_count; ++i) {
            const Formula f = g.random_formula(g.signal_count + i);
            g.computed_formulas.push_back(f);
            g.computed.push_back(std::make_unique<Computed<int>>(new_computed(app, [&g, f](ui::App& x) {
                return g.apply(f, [&](std::size_t o) { return g.read(x, o); });
            })));
        }
        const std::size_t effect_count = 1 + g.pick(5);
        for (std::size_t i = 0; i < effect_count; ++i) {
            auto observer = std::make_unique<RandomGraph::Observer>();
            observer->formula = g.random_formula(g.signal_count + computed_count);
            RandomGraph::Observer* o = observer.get();
            o->handle = new_effect(app, [&g, o](ui::App& x) {
                ++o->runs;
                o->seen = g.apply(o->formula, [&](std::size_t operand) { return g.read(x, operand); });
            });
            g.effects.push_back(std::move(observer));
        }
    }
};

TEST_F(GraphDifferential, RandomGraphsAgreeWithAPlainEvaluationAfterEveryBatch) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        RandomGraph g(seed);
        build(g);
        for (int batch = 0; batch < 30; ++batch) {
            SCOPED_TRACE(batch);
            // Drop an effect now and then: it must not run again.
            if (g.pick(8) == 0) {
                RandomGraph::Observer& e = *g.effects[g.pick(g.effects.size())];
                e.handle = {};
                e.dropped = true;
            }
            std::vector<int> runs_before;
            for (const auto& e : g.effects) {
                runs_before.push_back(e->runs);
            }
            // A batch of writes in one update; some write the value already held.
            app.update([&](ui::App&) {
                for (std::size_t w = 1 + g.pick(3); w > 0; --w) {
                    const std::size_t s = g.pick(g.signal_count);
                    g.values[s] = static_cast<int>(g.pick(4));
                    set(g.signals[s], g.values[s]);
                }
            });
            for (std::size_t i = 0; i < g.effects.size(); ++i) {
                const RandomGraph::Observer& e = *g.effects[i];
                if (e.dropped) {
                    EXPECT_EQ(e.runs, runs_before[i]) << "dropped effect " << i << " ran";
                } else {
                    ASSERT_TRUE(e.seen.has_value());
                    EXPECT_EQ(*e.seen, g.apply(e.formula, [&](std::size_t o) { return g.plain(o); }))
                        << "effect " << i;
                }
            }
            // Read only some computed values, so that others stay stale across batches.
            for (std::size_t i = 0; i < g.computed.size(); ++i) {
                if (g.pick(2) == 0) {
                    EXPECT_EQ(g.computed[i]->get(app), g.plain(g.signal_count + i)) << "computed " << i;
                }
            }
            ASSERT_EQ(testing::graph_problems(*rt), "");
            if (HasFailure()) {
                return;
            }
        }
    }
}

}  // namespace
}  // namespace vemo_reactive
