#pragma once
// The gameplay controller's state.
#include <cstdint>

enum class GameState : int32_t { Hall = 0, Gaming = 1, Result = 2 };
