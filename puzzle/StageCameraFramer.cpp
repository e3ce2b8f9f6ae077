#include "puzzle/StageCameraFramer.h"

#include <algorithm>
#include <cmath>

#include "platform/Device.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Stage.h"

void StageCameraFramer::LoadFields(Engine::Fields& f) {
    f.Read("Pitch", Settings.Pitch);
    f.Read("Margin", Settings.Margin);
    f.Read("MinDistance", Settings.MinDistance);
    f.Read("DropFraction", Settings.DropFraction);
}

void StageCameraFramer::Update() {
    auto gp = GamePlay::Instance;
    const Engine::SlotId stage = gp && gp->Stage ? gp->Stage.Id() : Engine::SlotId{};
    if (stage == m_framedStage && m_screenW == Engine::Device::ScreenWidth() && m_screenH == Engine::Device::ScreenHeight())
        return;
    FrameNow();
}

void StageCameraFramer::FrameNow() {
    auto cam = GetComponent<Engine::Camera>();
    if (!cam) return;
    auto gp = GamePlay::Instance;
    m_framedStage = gp && gp->Stage ? gp->Stage.Id() : Engine::SlotId{};
    m_screenW = Engine::Device::ScreenWidth();
    m_screenH = Engine::Device::ScreenHeight();
    Frame(*cam, gp && gp->Stage ? gp->Stage.Get() : nullptr, Settings);
}

void StageCameraFramer::Frame(Engine::Camera& camera, const Stage* stage, const Framing& framing) {
    glm::vec3 lo{0.0f}, hi{0.0f};
    bool any = false;
    if (stage)
        for (auto& r : stage->Rods) {
            if (!r) continue;
            const glm::vec3 p = r->GetTransform().Position();
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    const float halfW = (hi.x - lo.x) * 0.5f + framing.Margin;
    const float halfD = (hi.z - lo.z) * 0.5f + framing.Margin;
    const float vHalf = glm::radians(camera.FieldOfView) * 0.5f;
    const float hHalf = std::atan(std::tan(vHalf) * camera.Aspect());
    const float pitch = glm::radians(framing.Pitch);
    // Across the screen the rods' width must fit; up the screen their depth
    // is foreshortened by the pitch.
    const float dW = halfW / std::tan(hHalf);
    const float dD = halfD * std::sin(pitch) / std::tan(vHalf) + halfD * std::cos(pitch);
    const float d = std::max({framing.MinDistance, dW, dD});
    const glm::vec3 target = (lo + hi) * 0.5f + glm::vec3(0.0f, 0.5f, 0.0f);
    Engine::Transform& t = camera.GetTransform();
    t.SetLocalEulerAngles({framing.Pitch, 180.0f, 0.0f});
    // Moving the camera up its own axis puts the stage below the centre.
    t.SetPosition(target - t.Forward() * d + t.Up() * (framing.DropFraction * 2.0f * d * std::tan(vHalf)));
}
