#pragma once
// What the UI shows right now, as plain data: every drawn graphic in draw
// order (later items on top) with its rect in pixels, colour, effective
// opacity and text. The view draws exactly this and decides nothing; tests
// and traces read it by name.
//
// Lookups take a name ("LevelText"), a path tail ("SuccScreen/LevelText") or
// a full path from the roots ("/Canvas/Popup/SuccScreen/LevelText") and
// return the first match in draw order. Items whose effective alpha is 0 are
// listed (a fade that ended at 0 can be seen to have ended); Shows() and the
// view treat them as hidden.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/ui/UIGraphic.h"
#include "platform/engine/ui/UINode.h"
#include "platform/engine/ui/UIText.h"

namespace Engine {

class World;

struct UIDrawItem {
    std::string Name;
    std::string Path;
    ObjectRef Object;
    UIGraphicKind Kind = UIGraphicKind::Image;
    UIRect Rect;            // screen pixels, origin bottom-left
    glm::vec4 Color{1.0f};  // as set on the graphic
    float Alpha = 1.0f;     // what is drawn: colour alpha times group alphas
    int SortOrder = 0;      // of its canvas
    bool RaycastTarget = false;
    // images
    std::string Sprite;
    bool Filled = false;
    float FillAmount = 1.0f;
    // texts
    std::string Text;
    std::string Font;
    int FontSize = 0;
    TextAlign Alignment = TextAlign::Center;
    // buttons on the same object
    bool IsButton = false;
    bool Interactable = false;
    bool Pressed = false;
};

class UISnapshot {
public:
    static UISnapshot Take(const World& world);

    std::vector<UIDrawItem> Items;

    const UIDrawItem* Find(std::string_view nameOrPath) const;
    std::vector<const UIDrawItem*> FindAll(std::string_view nameOrPath) const;
    // Drawn with an opacity above 0.
    bool Shows(std::string_view nameOrPath) const;
    // The text of the first text item that matches; empty when none.
    std::string TextOf(std::string_view nameOrPath) const;
    // Every shown text, in draw order.
    std::vector<std::string> Texts() const;
    nlohmann::json ToJson() const;
};

}  // namespace Engine
