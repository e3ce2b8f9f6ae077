#pragma once
// Level data a stage can be built from instead of a ready-made stage template.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "puzzle/RopeSolverData.h"

namespace Knotwork {

struct RodPathData {
    bool IsFull = false;
    int RopeIndex = 0;
};

struct RodData {
    glm::vec3 RodPosition{0.0f};
    std::vector<RodPathData> Paths;
    bool IsLocked = false;
    int RodName = 0;
};

struct RopeData {
    Knotwork::RopeSolverData RopeSolverData;
    std::vector<glm::vec3> RopeHandlePositions;
    std::vector<glm::quat> RopeHandleRotations;
    int RopeIndex = 0;
};

struct LoadedLevel {
    std::vector<RodData> Rods;
    std::vector<RopeData> Ropes;
    // Reads the asset; false with "<field>: <reason>" on bad input.
    static bool FromJson(const nlohmann::json& j, LoadedLevel& out, std::string& error);
};

struct StickData {
    int X_Position = 0;
    int Y_Position = 0;
    bool IsLocked = false;
};

struct ActionData {
    int FromName = 0;
    int ToName = 0;
    int RopeIndex = 0;
};

struct Level {
    std::vector<StickData> StickDatas;
    std::vector<ActionData> ActionDatas;
};

}  // namespace Knotwork
