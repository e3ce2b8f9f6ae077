#pragma once
// One slot of a rod: where a handle in that slot rests.
#include "platform/Engine.h"

namespace Knotwork {

struct Path {
    Engine::ObjectRef Target;
};

}  // namespace Knotwork
