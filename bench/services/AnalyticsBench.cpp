// Sending analytics events to the desktop stand-in: each event is one
// O_APPEND write(2) of a whole JSON line, so a kill never tears a line. The
// figure is events per second (items_per_second) for batches of 10,000.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "analytics/GAWrapper.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/local/AnalyticsLocal.h"

namespace {

constexpr int EventsPerBatch = 10000;

class BenchDir {
public:
    BenchDir() {
        m_path = std::filesystem::temp_directory_path() / ("knotwork-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The stand-in alone: 10,000 progression events per iteration.
void BM_AnalyticsLocal_10kProgressionEvents(benchmark::State& state) {
    BenchDir dir;
    Local::AnalyticsLocal service(dir.Path());
    service.SetCustomDimension01("level-a");
    for (auto _ : state) {
        for (int i = 0; i < EventsPerBatch; ++i)
            service.AddProgressionEvent(Engine::ProgressionStatus::Start, "game", "level", std::to_string(i));
    }
    state.SetItemsProcessed(state.iterations() * EventsPerBatch);
    state.counters["bytes_per_event"] = static_cast<double>(std::filesystem::file_size(dir.Path() / "events.jsonl")) /
                                        static_cast<double>(state.iterations() * EventsPerBatch);
}
BENCHMARK(BM_AnalyticsLocal_10kProgressionEvents)->Unit(benchmark::kMillisecond);

// The game's path: the wrapper's operations into the stand-in, mixed kinds.
void BM_GAWrapper_10kMixedEvents(benchmark::State& state) {
    BenchDir dir;
    Engine::Log::SetEchoToStderr(false);
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    Engine::Analytics::Install(std::make_shared<Local::AnalyticsLocal>(dir.Path()));
    {
        Engine::World world;
        GAWrapper::Instance = {};
        auto wrapper = world.AddComponent<GAWrapper>(world.CreateObject("GAWrapper"));
        for (auto _ : state) {
            for (int i = 0; i < EventsPerBatch; i += 4) {
                wrapper->OnProgressionStart(i);
                wrapper->DE_ShopSelect(i);
                wrapper->PE_ResetClickCount(i, 2);
                wrapper->RE_ShopBuySkin(i, 150);
            }
        }
        state.SetItemsProcessed(state.iterations() * EventsPerBatch);
    }
    GAWrapper::Instance = {};
    Engine::Analytics::Install(nullptr);
    Engine::Preferences::Install(nullptr);
}
BENCHMARK(BM_GAWrapper_10kMixedEvents)->Unit(benchmark::kMillisecond);

// A remote getter on the stand-in, as the skip button asks every frame.
void BM_GAWrapper_RemoteGetter(benchmark::State& state) {
    BenchDir dir;
    Engine::Log::SetEchoToStderr(false);
    auto service = std::make_shared<Local::AnalyticsLocal>(dir.Path());
    service->Initialize();
    service->Remote().SetOverride("skip_lv", "4");
    Engine::Analytics::Install(service);
    for (auto _ : state) benchmark::DoNotOptimize(GAWrapper::SkipStartLevel());
    Engine::Analytics::Install(nullptr);
}
BENCHMARK(BM_GAWrapper_RemoteGetter);

}  // namespace
