/*
 * Builds the UI from templates in dependency order: the root first, then its manager, then the
 * lasting screens whose handles are stored in that manager. Only a failure of the root or its
 * manager ends the build; a failed screen leaves its handle empty.
 */
#include "ui/UIScene.h"

#include "ui/GameScreen.h"
#include "ui/MainScreen.h"
#include "ui/TouchPad.h"
#include "ui/UIManager.h"

namespace {
template <class T>
Engine::Ref<T> AddScreen(Engine::World& world, Engine::ObjectRef layer, const std::string& path, const char* type) {
    Engine::InstantiateResult r = Engine::Templates::Instantiate(world, path, layer);
    if (!r) {
        Engine::Log::Error("could not create the screen \"" + path + "\": " + r.Error);
        return {};
    }
    Engine::Ref<T> screen = r.Root->GetComponent<T>();
    if (!screen) Engine::Log::Error("the screen \"" + path + "\" has no " + type + " component on its root");
    return screen;
}
}  // namespace

Engine::Ref<UIManager> UIScene::Build(Engine::World& world, const Paths& paths) {
    Engine::InstantiateResult root = Engine::Templates::Instantiate(world, paths.Root);
    if (!root) {
        Engine::Log::Error("could not create the UI root \"" + paths.Root + "\": " + root.Error);
        return {};
    }
    Engine::Ref<UIManager> manager = root.Root->GetComponent<UIManager>();
    if (!manager) {
        Engine::Log::Error("the UI root \"" + paths.Root + "\" has no UIManager component");
        // The root is useless without a manager, so it is removed rather than left in the world.
        world.Destroy(root.Root);
        return {};
    }
    Engine::ObjectRef screens = root.Root->GetTransform().Find("Screens");
    // A root without a "Screens" child takes the screens directly.
    if (!screens) screens = root.Root;
    // The order of these calls sets the stacking: later siblings draw above earlier ones, so the
    // touch pad must come first.
    manager->TouchPad = AddScreen<TouchPad>(world, screens, paths.TouchPad, "TouchPad");
    manager->GameScreen = AddScreen<GameScreen>(world, screens, paths.GameScreen, "GameScreen");
    manager->MainScreen = AddScreen<MainScreen>(world, screens, paths.MainScreen, "MainScreen");
    if (!manager->Popup) Engine::Log::Error("the UI root \"" + paths.Root + "\" names no popup layer (field Popup)");
    return manager;
}
