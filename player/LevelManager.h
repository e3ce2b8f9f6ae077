#pragma once
// The level table: which table row and which stage template each level
// number plays. Levels 1-100 take rows 0-99 and later levels cycle through
// rows 20-99; levels 1-50 take templates 0-49 and later levels cycle through
// templates 10-49. One per run, made by GGame::Game::LevelManager().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Singleton.h"
#include "player/LevelTableError.h"
#include "player/StageInfo.h"

class LevelManager {
public:
    static constexpr const char* ResourcePath = "Table/level";
    // Every level number maps to one of the first 100 rows.
    static constexpr size_t MinimumRows = 100;

    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;

    // Loads "Table/level" and sorts its rows by Difficult, then Id. On a
    // missing resource, a malformed header or fewer than MinimumRows rows it
    // returns the error (the caller decides how to stop) and the table is empty.
    [[nodiscard]] std::optional<LevelTableError> Init();
    // The same from given text (tests, tools); fileName labels errors.
    [[nodiscard]] std::optional<LevelTableError> InitFromText(std::string_view text, const std::string& fileName);

    // The row of a 1-based level number. A level that maps past the end of the
    // table (it was not loaded) or below 1 is logged as an error and gets an
    // empty row.
    StageInfo GetStageInfo(int32_t level) const;
    // The 0-based stage template index of a 1-based level number, 0 to 49. A
    // level below 1 (a damaged profile) is logged and plays template 0.
    int32_t GetLevelIdx(int32_t level) const;

    std::vector<StageInfo> StageList;

private:
    friend class GGame::Singleton<LevelManager>;
    LevelManager() = default;
};
