#pragma once
// A picture on a node's rect: a sprite by name (empty: a plain rectangle of
// its colour), optionally drawn only in part, filled from the left by
// FillAmount (progress bars).
#include <string>

#include "platform/engine/ui/UIGraphic.h"

namespace Engine {

class UIImage : public UIGraphic {
public:
    std::string Sprite;
    bool Filled = false;
    float FillAmount = 1.0f;  // 0..1, read when Filled

    UIGraphicKind Kind() const override { return UIGraphicKind::Image; }
    void SetFillAmount(float v);
    void LoadFields(Fields& f) override;
};

}  // namespace Engine
