#pragma once
// Builds a stage from level data rather than from a stage template: one rod per rod record and
// one rope per rope record of a loaded-level asset, placed and kept in two lists. The game's own
// flow plays stage templates; this builder is for tools and future level kinds.
#include <vector>

#include "platform/Engine.h"
#include "puzzle/LevelAssets.h"

namespace Knotwork {

class Rod;
class Rope;

class StageManager : public Engine::Component {
public:
    Engine::TemplateRef mRodTemplate;
    std::vector<Engine::TemplateRef> mRopeTemplates;  // rope number n uses entry n - 1
    std::vector<Level> mLevels;
    std::vector<LoadedLevel> mLoadedLevels;
    Engine::ObjectRef mSolverRoot;
    std::vector<Engine::Ref<Rod>> Rods;
    std::vector<Engine::Ref<Rope>> Ropes;

    // Replaces the previous build with the rods and ropes of a loaded-level asset (the first
    // one, whatever the number). False, with the record on the error log, when the data does not
    // fit the templates; what was built before that record stays.
    bool LoadLevel(int level);

    // Fields: "mRodTemplate", "mRopeTemplates" (resource paths), "mLoadedLevels" (inline assets
    // or resource paths), "mLevels" (inline), "mSolverRoot" (object path).
    void LoadFields(Engine::Fields& f) override;
};

}  // namespace Knotwork
