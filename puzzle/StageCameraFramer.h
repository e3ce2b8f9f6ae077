#pragma once
// Keeps the game camera framed on the stage being played: looking down at
// 58 degrees from the front, far enough back that every rod (with room for
// the ropes around them) fits the screen at its current aspect, with the
// stage a little below the centre so the HUD at the top covers none of it.
// Re-frames when a new stage is built or the screen changes shape.
#include "platform/Engine.h"

class Stage;

class StageCameraFramer : public Engine::Component {
public:
    struct Framing {
        float Pitch = 58.0f;
        float Margin = 1.4f;          // world units kept free around the rods
        float MinDistance = 7.0f;
        float DropFraction = 0.06f;   // of the view height, the stage sits below centre
    };
    Framing Settings;

    void LoadFields(Engine::Fields& f) override;
    void FrameNow();
    // Places the camera for a stage (none: the origin). Tests and tools frame
    // their cameras the way the game does through this.
    static void Frame(Engine::Camera& camera, const Stage* stage, const Framing& framing);

protected:
    void Update() override;

private:
    Engine::SlotId m_framedStage;
    int m_screenW = 0, m_screenH = 0;
};
