/*
 * Loads the level table into StageList and turns level numbers into positions. Init fetches the
 * text and InitFromText parses, checks and sorts it; GetStageInfo indexes the sorted list and so
 * needs a successful load first, while GetLevelIdx is arithmetic alone.
 */
#include "player/LevelManager.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "player/LevelTableReader.h"

std::optional<LevelTableError> LevelManager::Init() {
    // Cleared here as well, because a missing resource returns before InitFromText could drop the
    // old rows.
    StageList.clear();
    const auto file = Engine::Resources::Resolve(ResourcePath);
    const auto text = Engine::Resources::LoadText(ResourcePath);
    if (!text)
        return LevelTableError{Engine::Resources::Root().string() + "/" + ResourcePath, 0,
                               "the level table resource is missing or cannot be read"};
    return InitFromText(*text, file ? file->string() : std::string(ResourcePath));
}

std::optional<LevelTableError> LevelManager::InitFromText(std::string_view text, const std::string& fileName) {
    StageList.clear();
    auto result = LevelTableReader::Read(text, fileName);
    if (result.Error) return result.Error;
    // Checked before StageList is filled, so the table is either complete or empty.
    if (result.Rows.size() < MinimumRows)
        return LevelTableError{fileName, 0,
                               "holds " + std::to_string(result.Rows.size()) + " rows; at least " +
                                   std::to_string(MinimumRows) + " are needed so that every level has one"};
    // Stable, so that rows with equal keys keep their text order run after run.
    std::stable_sort(result.Rows.begin(), result.Rows.end(), [](const StageInfo& a, const StageInfo& b) {
        return a.Difficult != b.Difficult ? a.Difficult < b.Difficult : a.Id < b.Id;
    });
    StageList = std::move(result.Rows);
    return std::nullopt;
}

StageInfo LevelManager::GetStageInfo(int32_t level) const {
    if (level < 1) {
        Engine::Log::Error("LevelManager: level " + std::to_string(level) + " is below 1; it has no table row");
        return StageInfo{};
    }
    // Level 100 gives row 99. Level 101 gives 20 + 100 % 80 = 40, so the first later cycle starts
    // partway; level 160 reaches row 99 and level 161 returns to row 20.
    const int64_t index = level <= 100 ? (level - 1) % 100 : 20 + (level - 1) % 80;
    if (index >= static_cast<int64_t>(StageList.size())) {
        Engine::Log::Error("LevelManager: level " + std::to_string(level) + " maps to table row " +
                           std::to_string(index) + " but the table holds " + std::to_string(StageList.size()) +
                           " rows");
        return StageInfo{};
    }
    return StageList[static_cast<size_t>(index)];
}

int32_t LevelManager::GetLevelIdx(int32_t level) const {
    if (level < 1) {
        Engine::Log::Error("LevelManager: level " + std::to_string(level) + " is below 1; playing stage template 0");
        return 0;
    }
    // Level 50 gives 49, level 51 gives 10 + 0 = 10, level 90 gives 10 + 39 = 49 and level 91 is
    // back at 10.
    if (level - 1 < 50) return level - 1;
    return std::clamp(10 + (level - 51) % 40, 0, 49);
}
