#pragma once
// The game's door to the 2D UI: layout nodes on a canvas, images, texts,
// buttons, groups that fade a subtree, pointer routing to the topmost
// receiver, the popup layer screens open into, and the state-machine
// animator. What is on screen can be read back by name (UI::Snapshot).
// Headless: the desktop view draws UI::Snapshot and feeds EventSystem.
#include "platform/Engine.h"
#include "platform/engine/ui/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/PointerEvents.h"
#include "platform/engine/ui/PopupLayer.h"
#include "platform/engine/ui/UIActions.h"
#include "platform/engine/ui/UIButton.h"
#include "platform/engine/ui/UIEvent.h"
#include "platform/engine/ui/UIGroup.h"
#include "platform/engine/ui/UIImage.h"
#include "platform/engine/ui/UINode.h"
#include "platform/engine/ui/UIRegistration.h"
#include "platform/engine/ui/UISnapshot.h"
#include "platform/engine/ui/UIText.h"

namespace Engine::UI {
inline UISnapshot Snapshot(const World& world) { return UISnapshot::Take(world); }
}  // namespace Engine::UI
