// The same play on the whole headless game: the game scene with its screens, the local
// stand-ins of the outside services (house ads, event log, vibration log), the pointer going
// through the touch surface, and the session's trace recorder; the desktop run adds only a view
// to this. Built when the game program's library is part of the build.
#include <benchmark/benchmark.h>

#if KW_BENCH_HAVE_APP

#include "bench/puzzle/BenchSession.h"
#include "bench/puzzle/PuzzleBenchScene.h"
#include "platform/engine/ui/EventSystem.h"

namespace {

using namespace PuzzleBench;

void BM_GameSessionPlayFrame(benchmark::State& state) {
    const Heaviest& h = HeaviestStage();
    static const int rod = PlayRod(h.Level);
    BenchSession run(h.Level, 60);
    if (!run.Error().empty()) {
        state.SkipWithError(run.Error().c_str());
        return;
    }
    App::GameSession& session = run.Session();
    auto game = GamePlay::Instance;
    if (!game || !game->Stage || rod < 0 || static_cast<size_t>(rod) >= game->Stage->Rods.size()) {
        state.SkipWithError("the game did not start the stage");
        return;
    }
    Engine::World& w = session.World();
    Engine::Camera* cam = game->GameCamera.Get();
    Player player(
        w, game, rod,
        [&w](Engine::PointerPhase ph, glm::vec2 p) {
            if (ph == Engine::PointerPhase::Press) Engine::EventSystem::QueuePress(w, p);
            if (ph == Engine::PointerPhase::Move) Engine::EventSystem::QueueMove(w, p);
            if (ph == Engine::PointerPhase::Release) Engine::EventSystem::QueueRelease(w, p);
        },
        [cam](glm::vec3 p) {
            const glm::vec3 s = cam->WorldToScreenPoint(p);
            return glm::vec2(s.x, s.y);
        });
    int64_t dragged = 0;
    for (auto _ : state) dragged += player.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["dragged"] = static_cast<double>(dragged) / frames;
    state.counters["rod"] = rod;
    state.SetLabel(h.Stage);
}
BENCHMARK(BM_GameSessionPlayFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

#endif
