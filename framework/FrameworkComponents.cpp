/*
 * Pairs three component classes with literal names in the shared registry, so renaming a class
 * leaves the name that templates use unchanged.
 */
#include "framework/FrameworkComponents.h"

#include "framework/AnimationEvent.h"
#include "framework/AutoDesactive.h"
#include "framework/AutoDestroy.h"
#include "platform/Engine.h"

void RegisterFrameworkComponents() {
    auto& registry = Engine::ComponentRegistry::Instance();
    registry.Register<AnimationEvent>("AnimationEvent");
    registry.Register<AutoDesactive>("AutoDesactive");
    registry.Register<AutoDestroy>("AutoDestroy");
}
