/*
 * Turns anchors, pivot and offsets into rects by walking from the nearest canvas down to an
 * object, each node placing itself in the frame handed down from above. Min and Max stay in
 * unscaled layout units along the way, while scale and offset accumulate beside them and are
 * applied only on conversion to screen pixels. Each query repeats the whole walk.
 */
#include "platform/engine/ui/UINode.h"

#include <algorithm>
#include <vector>

#include "platform/Device.h"

#include "platform/engine/Template.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"

namespace Engine {

UIRect UIFrame::ScreenRect() const {
    const glm::vec2 a = ToScreen(Min), b = ToScreen(Max);
    // A negative scale mirrors the rect; report it the right way round.
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    // Tested on the layout corners, since lo and hi are already sorted: a mirrored rect keeps its
    // size, an inverted one collapses.
    const bool inverted = Max.x < Min.x || Max.y < Min.y;
    UIRect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    if (inverted) r.Width = r.Height = 0;  // a rect squeezed past nothing is empty
    return r;
}

void UINode::SetOffsetMin(glm::vec2 v) {
    // Read before SizeDelta changes, because OffsetMax is derived from the fields written below.
    const glm::vec2 max = OffsetMax();
    SizeDelta = max - v;
    AnchoredPosition = v + SizeDelta * Pivot;
}

void UINode::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 min = OffsetMin();
    SizeDelta = v - min;
    AnchoredPosition = min + SizeDelta * Pivot;
}

UIFrame UINode::Place(const UIFrame& parent) const {
    glm::vec2 refMin = parent.Min, refMax = parent.Max;
    if (FitSafeArea) {
        // The safe area, told in the parent's layout space.
        const glm::vec2 s = parent.Scale;
        // A scale of 0 cannot be divided out, so the parent's rect stays the reference.
        if (s.x != 0 && s.y != 0) {
            refMin = (parent.Safe.Min() - parent.Offset) / s;
            refMax = (parent.Safe.Max() - parent.Offset) / s;
            // Dividing by a negative scale swaps the lower and upper edges.
            if (s.x < 0) std::swap(refMin.x, refMax.x);
            if (s.y < 0) std::swap(refMin.y, refMax.y);
        }
    }
    const glm::vec2 size = refMax - refMin;
    const glm::vec2 aMin = refMin + size * AnchorMin, aMax = refMin + size * AnchorMax;
    UIFrame f;
    // With a parent from 0 to 800, anchors and pivot 0.5, position 10 and size 100, the anchor is
    // at 400, the offsets are -40 and 60, and the rect runs from 360 to 460.
    f.Min = aMin + OffsetMin();
    f.Max = aMax + OffsetMax();
    f.Safe = parent.Safe;
    const glm::vec2 pivot = f.Min + (f.Max - f.Min) * Pivot;
    // parent map, then scale about the pivot
    f.Scale = parent.Scale * Scale;
    // Keeps the pivot where the parent's map puts it: with parent scale 1 and offset 0, pivot 100
    // and Scale 2 give offset -100, and 2 * 100 - 100 is 100 again.
    f.Offset = parent.Offset + parent.Scale * pivot * (glm::vec2(1.0f) - Scale);
    return f;
}

UIFrame UINode::FrameOf(const GameObject& object) {
    // Collect the chain up to the nearest canvas, then lay it out top-down.
    std::vector<const GameObject*> chain;
    const GameObject* root = nullptr;
    for (const GameObject* go = &object; go; go = go->GetTransform().Parent().Get()) {
        if (auto c = go->GetComponent<Canvas>()) {
            root = go;
            break;
        }
        chain.push_back(go);
    }
    UIFrame f;
    if (root) {
        f = root->GetComponent<Canvas>()->RootFrame();
    } else {
        f.Max = {static_cast<float>(Device::ScreenWidth()), static_cast<float>(Device::ScreenHeight())};
        f.Safe = Canvas::SafeAreaPixels();
    }
    // The chain was collected child first, so it is walked in reverse; an object without a UINode
    // leaves f unchanged.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto n = (*it)->GetComponent<UINode>()) f = n->Place(f);
    return f;
}

UIFrame UINode::Frame() const { return FrameOf(Object()); }

UIRect UINode::Rect() const {
    const UIFrame f = Frame();
    return UIRect{f.Min.x, f.Min.y, f.Max.x - f.Min.x, f.Max.y - f.Min.y};
}

UIRect UINode::ScreenRect() const { return Frame().ScreenRect(); }

Ref<Canvas> UINode::GetCanvas() const {
    for (const GameObject* go = &Object(); go; go = go->GetTransform().Parent().Get())
        if (auto c = go->GetComponent<Canvas>()) return c;
    return {};
}

void UINode::LoadFields(Fields& f) {
    f.Read("AnchorMin", AnchorMin);
    f.Read("AnchorMax", AnchorMax);
    f.Read("Pivot", Pivot);
    const bool hasPlacement = f.Raw("AnchoredPosition") || f.Raw("SizeDelta");
    f.Read("AnchoredPosition", AnchoredPosition);
    f.Read("SizeDelta", SizeDelta);
    const bool hasOffsets = f.Raw("OffsetMin") || f.Raw("OffsetMax");
    if (hasPlacement && hasOffsets) {
        f.Error("OffsetMin", "give AnchoredPosition and SizeDelta, or OffsetMin and OffsetMax, not both");
    } else if (hasOffsets) {
        // Starts from the current corners, so an offset left out keeps its side. Pivot must
        // already be read, as both conversions use it.
        glm::vec2 lo = OffsetMin(), hi = OffsetMax();
        f.Read("OffsetMin", lo);
        f.Read("OffsetMax", hi);
        SizeDelta = hi - lo;
        AnchoredPosition = lo + SizeDelta * Pivot;
    }
    f.Read("Scale", Scale);
    f.Read("FitSafeArea", FitSafeArea);
    if (AnchorMin.x > AnchorMax.x || AnchorMin.y > AnchorMax.y)
        f.Error("AnchorMax", "must not be below AnchorMin on either axis");
}

}  // namespace Engine
