#pragma once
// The layer screens are opened into: each screen is a template copied under
// this node as its last child, so the newest screen is drawn (and takes
// presses) on top of the older ones and of everything below the layer.
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace Engine {

class PopupLayer : public Component {
public:
    // Copies the screen template at a resource path into the layer. A bad
    // template is reported on the log with its file and field and nothing is
    // opened (the returned handle is empty).
    ObjectRef Open(const std::string& resourcePath);
    // Destroys every screen in the layer now (at the end of the frame); a
    // screen opened after this call in the same frame stays.
    void Clear();
    // The screens in the layer, bottom first (including those being cleared
    // until the end of the frame).
    std::vector<ObjectRef> Screens() const;
    ObjectRef Top() const;
};

}  // namespace Engine
