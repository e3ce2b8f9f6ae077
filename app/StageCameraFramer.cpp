/*
 * Places the camera so that all rods of the current stage fit on the screen. Update compares the
 * stage and the screen size with those last framed and calls FrameNow when one differs. FrameNow
 * takes the box around the rods, works out the distance its width and depth need, and moves the
 * camera back along its view direction.
 */
#include "app/StageCameraFramer.h"

#include <algorithm>
#include <cmath>

#include "ads/Ads.h"
#include "ads/BannerAd.h"
#include "analytics/Analysis.h"
#include "analytics/GAWrapper.h"
#include "haptics/VibratorAndroid.h"
#include "platform/Device.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Stage.h"

void StageCameraFramer::LoadFields(Engine::Fields& f) {
    f.Read("Pitch", Pitch);
    f.Read("Margin", Margin);
    f.Read("MinDistance", MinDistance);
    f.Read("DropFraction", DropFraction);
}

// Rods that move within the same stage do not cause a new framing; that takes a call to FrameNow.
void StageCameraFramer::Update() {
    auto gp = GamePlay::Instance;
    const Engine::SlotId stage = gp && gp->Stage ? gp->Stage.Id() : Engine::SlotId{};
    if (stage == m_framedStage && m_screenW == Engine::Device::ScreenWidth() && m_screenH == Engine::Device::ScreenHeight())
        return;
    FrameNow();
}

void StageCameraFramer::FrameNow() {
    auto cam = GetComponent<Engine::Camera>();
    // Leaving before the stage and size are noted makes Update try again next frame, until there
    // is a camera.
    if (!cam) return;
    auto gp = GamePlay::Instance;
    m_framedStage = gp && gp->Stage ? gp->Stage.Id() : Engine::SlotId{};
    m_screenW = Engine::Device::ScreenWidth();
    m_screenH = Engine::Device::ScreenHeight();
    glm::vec3 lo{0.0f}, hi{0.0f};
    bool any = false;
    if (gp && gp->Stage)
        for (auto& r : gp->Stage->Rods) {
            if (!r) continue;
            const glm::vec3 p = r->GetTransform().Position();
            // The first rod sets both corners; starting from zero would pull the origin into the
            // box. Without rods the box stays at the origin and only Margin gives it size.
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    const float halfW = (hi.x - lo.x) * 0.5f + Margin;
    const float halfD = (hi.z - lo.z) * 0.5f + Margin;
    const float vHalf = glm::radians(cam->FieldOfView) * 0.5f;
    // FieldOfView is the vertical angle; the horizontal one follows from the aspect, so a narrow
    // screen needs more distance.
    const float hHalf = std::atan(std::tan(vHalf) * cam->Aspect());
    const float pitch = glm::radians(Pitch);
    // Across the screen the rods' width must fit; up the screen their depth
    // is foreshortened by the pitch.
    const float dW = halfW / std::tan(hHalf);
    // The second term is there because the near edge lies closer to the camera than the centre.
    // With Pitch 60, a field of view of 60 and halfD 2, this gives 3 + 1 = 4.
    const float dD = halfD * std::sin(pitch) / std::tan(vHalf) + halfD * std::cos(pitch);
    const float d = std::max({MinDistance, dW, dD});
    glm::vec3 target = (lo + hi) * 0.5f + glm::vec3(0.0f, 0.5f, 0.0f);
    Engine::Transform& t = GetTransform();
    // The rotation must be set before Forward() and Up() are read below. The visible height at
    // distance d is 2 * d * tan(vHalf), so a DropFraction of 0.1 shifts the picture by a tenth of
    // it.
    t.SetLocalEulerAngles({Pitch, 180.0f, 0.0f});
    // Moving the camera up its own axis puts the stage below the centre.
    t.SetPosition(target - t.Forward() * d + t.Up() * (DropFraction * 2.0f * d * std::tan(vHalf)));
}

void RegisterAppComponents() {
    auto& r = Engine::ComponentRegistry::Instance();
    r.Register<StageCameraFramer>("StageCameraFramer");
    r.Register<Ads>("Ads");
    r.Register<BannerAd>("BannerAd");
    r.Register<GAWrapper>("GAWrapper");
    r.Register<Analysis>("Analysis");
    r.Register<VibratorAndroid>("VibratorAndroid");
}
