#pragma once
// A billboard: turns its object the same way as the camera every frame, so a
// sign or a label in the 3D scene always faces the player.
#include "platform/Engine.h"

class AlignToView : public Engine::Component {
public:
    // Empty (or gone): the scene's main camera, found and kept on the next frame.
    Engine::Ref<Engine::Camera> AlignToCamera;

    void LoadFields(Engine::Fields& f) override;

protected:
    void Update() override;
};
