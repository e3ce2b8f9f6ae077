#pragma once
// Tweens: a value driven from its start to an end over a duration with an
// easing (ease-out quadratic unless told otherwise). A tween belongs to a
// target object and dies silently with it. Tweens run in the world's tween
// phase, in game time unless set to ignore the time scale.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/engine/Handle.h"

namespace Engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    InSine,
    OutSine,
    InOutSine
};

float Evaluate(Ease ease, float t);

using TweenId = uint64_t;

// A handle to a tween; stays valid to call after the tween ended (no-op).
class Tween {
public:
    Tween() = default;
    Tween(uint32_t worldSerial, TweenId id) : m_world(worldSerial), m_id(id) {}
    Tween& SetEase(Ease ease);
    Tween& OnComplete(std::function<void()> fn);
    Tween& SetDelay(float seconds);
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // Ends the tween; with complete it jumps to its end value and calls its
    // completion callback first.
    void Kill(bool complete = false);
    bool IsActive() const;
    TweenId Id() const { return m_id; }

private:
    uint32_t m_world = 0;
    TweenId m_id = 0;
};

class TweenManager {
public:
    struct Motion {
        ObjectRef Target;
        float Duration = 0;
        std::function<void()> Begin;             // captures the start value
        std::function<void(float eased)> Apply;  // 0 at start, 1 at end
    };
    explicit TweenManager(uint32_t worldSerial) : m_world(worldSerial) {}
    Tween Create(Motion motion);
    void Update(double deltaTime, double unscaledDeltaTime);
    void Kill(TweenId id, bool complete);
    int KillTarget(ObjectRef target, bool complete);
    bool IsActive(TweenId id) const;
    size_t ActiveCount() const;

    void SetEase(TweenId id, Ease ease);
    void SetOnComplete(TweenId id, std::function<void()> fn);
    void SetDelay(TweenId id, float seconds);
    void SetIgnoreTimeScale(TweenId id, bool ignore);

private:
    struct Entry {
        TweenId Id;
        Motion M;
        Ease EaseKind = Ease::OutQuad;
        std::function<void()> Complete;
        float Delay = 0;
        bool IgnoreTimeScale = false;
        double Elapsed = 0;
        bool Begun = false;
        bool Dead = false;
    };
    Entry* FindEntry(TweenId id);
    const Entry* FindEntry(TweenId id) const;
    void Finish(Entry& e, bool complete);

    uint32_t m_world;
    TweenId m_nextId = 1;
    std::vector<Entry> m_entries;  // in creation order
    bool m_walking = false;
};

namespace Tweening {
// World position of the target to end.
Tween Move(ObjectRef target, glm::vec3 end, float duration);
Tween LocalMove(ObjectRef target, glm::vec3 end, float duration);
Tween Scale(ObjectRef target, glm::vec3 end, float duration);
// Any float the caller can read and write, owned by the target object (an
// image's alpha for fades).
Tween To(ObjectRef target, std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
// Kills every tween of the target; returns how many.
int Kill(ObjectRef target, bool complete = false);
}  // namespace Tweening

}  // namespace Engine
