// Feeds arbitrary text to the level-table reader and the level manager, and
// checks what the game relies on: a table either reads or says why, a read
// table maps every level to a row and a template without going out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/Singleton.h"
#include "platform/Log.h"
#include "player/LevelManager.h"
#include "player/LevelTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = LevelTableReader::Read(text, "fuzz");
    if (result.Error) {
        if (!result.Rows.empty() || result.Error->What.empty() || result.Error->Line < 1) std::abort();
        (void)result.Error->Describe();
    }
    for (const auto& row : result.Rows)
        if (!row.BallStacks) std::abort();

    GGame::Singleton<LevelManager>::Create();
    LevelManager& levels = *GGame::Singleton<LevelManager>::Instance();
    const auto error = levels.InitFromText(text, "fuzz");
    if (error.has_value() != (result.Error.has_value() || result.Rows.size() < LevelManager::MinimumRows)) std::abort();

    // Levels taken from the input's first bytes, plus the edges.
    int32_t probes[] = {1, 100, 101, 160, 161, 0, -1, INT32_MAX, INT32_MIN, 0};
    if (size >= 4) std::memcpy(&probes[9], data, 4);
    for (int32_t level : probes) {
        const int32_t idx = levels.GetLevelIdx(level);
        if (idx < 0 || idx > 49) std::abort();
        const StageInfo row = levels.GetStageInfo(level);
        if (!row.BallStacks) std::abort();
        if (!error && level >= 1 && row.BallStacks->empty() && levels.StageList.empty()) std::abort();
    }
    return 0;
}
