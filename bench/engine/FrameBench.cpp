// The cost of a frame under the loads the game puts on the core: many
// per-frame steps, waiting routines, running tweens, and objects created and
// destroyed every frame.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/Tweening.h"

using namespace Engine;

namespace {

// Update does a single increment, so the time measured with many of these is mostly the cost of
// reaching each component.
class Ticker : public Component {
public:
    int Ticks = 0;

protected:
    void Update() override { ++Ticks; }
};

class Waiter : public Component {
public:
    // Each wait spans 60,000 steps of 1/60 s, and the endless loop starts another one after it, so
    // a routine never finishes and the number waiting stays constant.
    Routine Wait() {
        for (;;) co_await Seconds(1000.0);
    }
};

void BM_Frame10kUpdates(benchmark::State& state) {
    World w;
    for (int i = 0; i < 10000; ++i) w.CreateObject("T")->AddComponent<Ticker>();
    // Stepped once before timing starts, so any extra work in the first frame stays out of the
    // result.
    w.Step(1.0 / 60.0);
    for (auto _ : state) w.Step(1.0 / 60.0);
    // Counts timed steps only: 100 iterations report 1,000,000 updates.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kUpdates)->Unit(benchmark::kMicrosecond);

void BM_Frame10kRoutinesWaitingOnSeconds(benchmark::State& state) {
    World w;
    ObjectRef o = w.CreateObject("W");
    auto waiter = o->AddComponent<Waiter>();
    // All the routines share one component, which keeps the object count at one while the waits
    // scale.
    for (int i = 0; i < 10000; ++i) waiter->StartRoutine(waiter->Wait());
    w.Step(1.0 / 60.0);
    for (auto _ : state) w.Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kRoutinesWaitingOnSeconds)->Unit(benchmark::kMicrosecond);

void BM_Frame10kTweens(benchmark::State& state) {
    World w;
    std::vector<ObjectRef> objects;
    for (int i = 0; i < 10000; ++i) objects.push_back(w.CreateObject("T"));
    auto refill = [&] {
        for (auto& o : objects) Tweening::Move(o, {1, 2, 3}, 1e6f);
    };
    // Runs once, outside the timed loop, giving every object one tween.
    refill();
    w.Step(1.0 / 60.0);
    for (auto _ : state) w.Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kTweens)->Unit(benchmark::kMicrosecond);

void BM_Frame1kCreateDestroy(benchmark::State& state) {
    World w;
    std::vector<ObjectRef> live;
    for (auto _ : state) {
        // Destroys the previous iteration's batch; the first iteration has none. Without the clear
        // below, old references would be destroyed again and the list would grow.
        for (auto& o : live) w.Destroy(o);
        live.clear();
        for (int i = 0; i < 1000; ++i) {
            ObjectRef o = w.CreateObject("Spawned");
            o->AddComponent<Ticker>();
            live.push_back(o);
        }
        w.Step(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Frame1kCreateDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace
