#pragma once
// The game's door to the rope physics: the scene's solver component (fixed step, ground,
// rod colliders, contact reports) and the rope actor component with its cursor and renderer
// data. Game code includes this header, never the solver library's own headers directly.
#include "platform/physics/RopeBlueprint.h"
#include "platform/physics/RopeRenderData.h"
#include "platform/physics/Types.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeSolver.h"
