#pragma once
// A rectangular layout node of the 2D UI. Its rect is placed inside a
// reference rect (the parent node's rect, or the canvas's screen rect):
//   the anchors (AnchorMin, AnchorMax: 0..1 of the reference rect) mark an
//   anchor box; the pivot (0..1 of the node's own rect) is the point the
//   node is placed by and scaled about; AnchoredPosition is the pivot's
//   offset from its anchor point; SizeDelta is how much larger the rect is
//   than the anchor box (its plain size when both anchors are equal).
// OffsetMin / OffsetMax are the same rect told as the distance of its
// lower-left and upper-right corners from the anchor box's.
//
// Units are the canvas's layout units (pixels unless the canvas scales to a
// reference resolution); ScreenRect() is in pixels, origin bottom-left, the
// same space pointer positions are in. Rects are computed when asked, from
// the current fields of the node and its ancestors, so they never go stale.
// Plain scene objects between two nodes pass their parent's rect through.
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace Engine {

class Canvas;

struct UIRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
    glm::vec2 Min() const { return {X, Y}; }
    glm::vec2 Max() const { return {X + Width, Y + Height}; }
    glm::vec2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    bool Empty() const { return !(Width > 0) || !(Height > 0); }
    // Edges count as inside; an empty rect contains nothing.
    bool Contains(glm::vec2 p) const {
        return !Empty() && p.x >= X && p.y >= Y && p.x <= X + Width && p.y <= Y + Height;
    }
};

// Where a node sits: its rect in its own layout space and the map from that
// space to screen pixels (a scale and an offset: UI nodes do not rotate).
struct UIFrame {
    glm::vec2 Min{0.0f}, Max{0.0f};
    glm::vec2 Scale{1.0f};
    glm::vec2 Offset{0.0f};
    UIRect Safe;  // the device's safe area in screen pixels
    glm::vec2 ToScreen(glm::vec2 p) const { return Offset + Scale * p; }
    UIRect ScreenRect() const;
};

class UINode : public Component {
public:
    glm::vec2 AnchorMin{0.5f, 0.5f};
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 AnchoredPosition{0.0f};
    glm::vec2 SizeDelta{100.0f, 100.0f};
    glm::vec2 Scale{1.0f, 1.0f};
    // Lay out in the device's safe area (the screen less a notch or rounded
    // corners) instead of the parent's rect: the usual home of a HUD, while
    // backgrounds stay full screen.
    bool FitSafeArea = false;

    glm::vec2 OffsetMin() const { return AnchoredPosition - SizeDelta * Pivot; }
    glm::vec2 OffsetMax() const { return AnchoredPosition + SizeDelta * (glm::vec2(1.0f) - Pivot); }
    // Each keeps the other corner where it is.
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    void SetAnchoredPosY(float y) { AnchoredPosition.y = y; }
    void SetAnchoredPosYOffset(float dy) { AnchoredPosition.y += dy; }

    // The rect in the parent's layout units (the parent's lower-left corner
    // is not the origin: this is the space the parent's own rect lives in).
    UIRect Rect() const;
    // The rect on the screen in pixels.
    UIRect ScreenRect() const;
    UIFrame Frame() const;
    // The canvas this node is drawn on (empty when it is on none).
    Ref<Canvas> GetCanvas() const;

    // The frame of a child object laid out by this node's fields inside
    // parent (the shared step of every layout walk).
    UIFrame Place(const UIFrame& parent) const;
    // The frame of any scene object: a canvas's screen rect, a node's rect,
    // or what its parent passes through; the full screen when no canvas is
    // above it.
    static UIFrame FrameOf(const GameObject& object);

    void LoadFields(Fields& f) override;
};

}  // namespace Engine
