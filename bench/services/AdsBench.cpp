// The cost of one frame of the ads manager with 1,000 requests pending: each
// taken by a network that has not reported yet, so every frame the manager
// walks them for its timeouts. The empty-world frame is the baseline.
#include <benchmark/benchmark.h>

#include <memory>

#include "ads/Ads.h"
#include "platform/AdNetworks.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/local/FakeAdAudience.h"
#include "platform/local/FakeAdMob.h"
#include "platform/local/FakeAdVendor.h"

namespace {

void BM_AdsFramePendingTasks(benchmark::State& state) {
    Engine::Log::SetEchoToStderr(false);
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    auto adMob = std::make_shared<Local::FakeAdMobSdk>();
    adMob->FillOnLoad = true;  // every interstitial is taken and shown
    Engine::AdNetworks::Install(adMob, std::make_shared<Local::FakeAdAudienceSdk>(),
                                std::make_shared<Local::FakeAdVendorSdk>());
    Ads::SetCurrentLevelSource([] { return 1; });
    {
        Engine::World world;
        Ads::Instance = {};
        auto object = world.CreateObject("Ads");
        Ads& ads = *object->AddComponent<Ads>();
        ads.InterstitialTimeout = 1e9;
        const auto pending = static_cast<int>(state.range(0));
        for (int i = 0; i < pending; ++i) {
            // A fresh interstitial is loaded for each request.
            ads.ShowInterstitial([](bool, bool) {});
            world.Step(1.0 / 60.0);
            adMob->Interstitials.back()->Loaded = true;
        }
        world.Step(1.0 / 60.0);
        for (auto _ : state) world.Step(1.0 / 60.0);
        state.counters["pending"] = static_cast<double>(ads.PendingTaskCount());
        adMob->Calls.clear();
    }
    Ads::SetCurrentLevelSource(nullptr);
    Engine::AdNetworks::Reset();
    Engine::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_AdsFramePendingTasks)->Arg(0)->Arg(1000);

}  // namespace
