/*
 * Copies the draw list built from a world into plain items, then answers lookups by scanning them
 * in order. Nothing is refreshed after Take, so later changes in the world need a new snapshot.
 * The lookups share one matching rule, and Shows and Texts also require an effective alpha above
 * 0.
 */
#include "platform/engine/ui/UISnapshot.h"

#include "platform/engine/World.h"
#include "platform/engine/ui/UIButton.h"
#include "platform/engine/ui/UIDrawList.h"
#include "platform/engine/ui/UIImage.h"

namespace Engine {
namespace {
// Prepends parent names up to the root. Siblings with the same name get the same path.
std::string PathOf(const GameObject& go) {
    std::string p = go.Name();
    for (const GameObject* q = go.GetTransform().Parent().Get(); q; q = q->GetTransform().Parent().Get())
        p = q->Name() + "/" + p;
    return "/" + p;
}

bool Matches(const UIDrawItem& item, std::string_view q) {
    if (q.empty()) return false;
    if (q.find('/') == std::string_view::npos) return item.Name == q;
    if (q.front() == '/') return item.Path == q;
    const std::string_view p = item.Path;
    // The tail must begin right after a slash, so "Screen/LevelText" does not match
    // "/Canvas/SuccScreen/LevelText". The size check comes first and keeps the index from running
    // below 0.
    return p.size() > q.size() && p.substr(p.size() - q.size()) == q && p[p.size() - q.size() - 1] == '/';
}
}  // namespace

UISnapshot UISnapshot::Take(const World& world) {
    UISnapshot s;
    for (const UIDrawEntry& e : UIDrawList::Build(world)) {
        const GameObject* go = e.Object.Get();
        const UIGraphic* g = e.Graphic.Get();
        if (!go || !g) continue;
        UIDrawItem item;
        item.Name = go->Name();
        item.Path = PathOf(*go);
        item.Object = e.Object;
        item.Kind = g->Kind();
        item.Rect = e.Rect;
        item.Color = g->Color;
        // Color is a public field and may hold an alpha outside the range: 1.5 under a group alpha
        // of 0.5 gives 0.5, while item.Color keeps 1.5.
        item.Alpha = std::clamp(g->Color.a, 0.0f, 1.0f) * e.GroupAlpha;
        item.SortOrder = e.SortOrder;
        item.RaycastTarget = g->RaycastTarget;
        if (auto* img = dynamic_cast<const UIImage*>(g)) {
            item.Sprite = img->Sprite;
            item.Filled = img->Filled;
            item.FillAmount = img->FillAmount;
        }
        if (auto* txt = dynamic_cast<const UIText*>(g)) {
            item.Text = txt->Text;
            item.Font = txt->Font;
            item.FontSize = txt->FontSize;
            item.Alignment = txt->Alignment;
        }
        // Looks on the graphic's own object only, so a label on a child of a button is not marked
        // as one.
        if (auto b = go->GetComponent<UIButton>()) {
            item.IsButton = true;
            item.Interactable = b->IsInteractable() && e.Interactable;
            item.Pressed = b->IsPressed();
        }
        s.Items.push_back(std::move(item));
    }
    return s;
}

// The pointer leads into Items, so it is valid only while the snapshot lives and Items is not
// changed.
const UIDrawItem* UISnapshot::Find(std::string_view q) const {
    for (auto& i : Items)
        if (Matches(i, q)) return &i;
    return nullptr;
}

std::vector<const UIDrawItem*> UISnapshot::FindAll(std::string_view q) const {
    std::vector<const UIDrawItem*> out;
    for (auto& i : Items)
        if (Matches(i, q)) out.push_back(&i);
    return out;
}

// Goes on past hidden matches, so a faded-out item does not mask a visible one of the same name.
bool UISnapshot::Shows(std::string_view q) const {
    for (auto& i : Items)
        if (Matches(i, q) && i.Alpha > 0) return true;
    return false;
}

// Skips images that match and ignores alpha, so a hidden label's text is returned too.
std::string UISnapshot::TextOf(std::string_view q) const {
    for (auto& i : Items)
        if (i.Kind == UIGraphicKind::Text && Matches(i, q)) return i.Text;
    return {};
}

std::vector<std::string> UISnapshot::Texts() const {
    std::vector<std::string> out;
    for (auto& i : Items)
        if (i.Kind == UIGraphicKind::Text && i.Alpha > 0) out.push_back(i.Text);
    return out;
}

nlohmann::json UISnapshot::ToJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (auto& i : Items) {
        nlohmann::json j;
        j["path"] = i.Path;
        j["kind"] = i.Kind == UIGraphicKind::Text ? "text" : "image";
        j["rect"] = {i.Rect.X, i.Rect.Y, i.Rect.Width, i.Rect.Height};
        j["alpha"] = i.Alpha;
        // A text is written even when empty, but an image without a sprite name gets no sprite
        // key.
        if (i.Kind == UIGraphicKind::Text)
            j["text"] = i.Text;
        else if (!i.Sprite.empty())
            j["sprite"] = i.Sprite;
        if (i.Filled) j["fill"] = i.FillAmount;
        if (i.IsButton) j["interactable"] = i.Interactable;
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace Engine
