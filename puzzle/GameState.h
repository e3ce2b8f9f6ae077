#pragma once
// The gameplay controller's state.
#include <cstdint>

namespace Knotwork {

enum class GameState : int32_t { Hall = 0, Gaming = 1, Result = 2 };

}  // namespace Knotwork
