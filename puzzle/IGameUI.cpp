/*
 * Holds the one installed UI for the whole process, in a function-local static, and checks at each
 * request that a component-owned one still has its owner.
 */
#include "puzzle/IGameUI.h"

namespace {
struct Installed {
    Engine::Ref<Engine::Component> Owner;
    IGameUI* Ui = nullptr;
    std::shared_ptr<IGameUI> Shared;
};
Installed& Slot() {
    static Installed s;
    return s;
}
}  // namespace

void IGameUI::Install(Engine::Ref<Engine::Component> owner, IGameUI* ui) { Slot() = {owner, ui, nullptr}; }

void IGameUI::Install(std::shared_ptr<IGameUI> ui) {
    // The raw pointer is taken first, because the move below empties ui.
    IGameUI* raw = ui.get();
    Slot() = {{}, raw, std::move(ui)};
}

void IGameUI::Uninstall(const IGameUI* ui) {
    if (!ui || Slot().Ui == ui) Slot() = {};
}

IGameUI* IGameUI::Current() {
    Installed& s = Slot();
    if (!s.Ui) return nullptr;
    if (s.Shared) return s.Ui;
    if (!s.Owner) {
        s = {};
        return nullptr;
    }
    return s.Ui;
}
