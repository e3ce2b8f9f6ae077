// The preferences store's end-of-frame save for a profile-sized store: one
// entry changed per frame (a real write: temporary, fsync, rename, directory
// fsync), and a frame that changed nothing. The store lives under
// $TMPDIR (default /tmp): point TMPDIR at the disk you want to measure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/Log.h"
#include "platform/engine/FilePreferences.h"

namespace {

namespace fs = std::filesystem;

class BenchDir {
public:
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "knotwork-bench-prefs-XXXXXX").string();
        if (mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// About what the profile, the A/B group and the settings hold.
void FillProfile(Engine::IPreferences& store) {
    const char* ints[] = {"Keys",        "Coins",       "SkinRewardToPlayed", "ChestSkinPassed",
                          "PlayCount",   "NoAds",       "IsNeedTutorials",    "VibratorEnable",
                          "SoundEnable", "Score",       "BestScore",          "LastSkinRewardLevel",
                          "LevelNum",    "AB_UseALevel"};
    int v = 0;
    for (const char* key : ints) store.SetInt(key, ++v);
    store.SetString("UserName", "Player One");
    store.SetString("UnlockedSkin", "1|2|3|4|5|6|7|8");
    for (int i = 0; i < 14; ++i) store.SetInt("Counter" + std::to_string(i), i * 17);
}

void BM_PreferencesFlushOneChange(benchmark::State& state) {
    BenchDir dir;
    Engine::FilePreferences store(dir.Path());
    FillProfile(store);
    store.Flush();
    int32_t score = 0;
    for (auto _ : state) {
        store.SetInt("Score", ++score);
        if (!store.Flush()) {
            state.SkipWithError("Flush failed");
            break;
        }
    }
    state.counters["keys"] = static_cast<double>(store.Entries().Ints.size() + store.Entries().Strings.size());
    state.counters["bytes"] = static_cast<double>(Engine::FilePreferences::Serialize(store.Entries()).size());
}
BENCHMARK(BM_PreferencesFlushOneChange)->Unit(benchmark::kMicrosecond);

void BM_PreferencesFlushNoChange(benchmark::State& state) {
    BenchDir dir;
    Engine::FilePreferences store(dir.Path());
    FillProfile(store);
    store.Flush();
    for (auto _ : state) {
        store.SetInt("Score", 5);  // the same value each frame: nothing to save
        benchmark::DoNotOptimize(store.Flush());
    }
}
BENCHMARK(BM_PreferencesFlushNoChange);

// The part of a save that is ours rather than the disk's.
void BM_PreferencesSerializeAndParse(benchmark::State& state) {
    Engine::MemoryPreferences memory;
    FillProfile(memory);
    for (auto _ : state) {
        std::string text = Engine::FilePreferences::Serialize(memory.Entries());
        Engine::PreferenceEntries back;
        std::string error;
        benchmark::DoNotOptimize(Engine::FilePreferences::Parse(text, back, error));
    }
}
BENCHMARK(BM_PreferencesSerializeAndParse)->Unit(benchmark::kMicrosecond);

}  // namespace
