#pragma once
// The base of every screen component: a scene component with nothing of its
// own, so that code can tell screens from other components.
#include "platform/Engine.h"

class UIScreen : public Engine::Component {};
