#pragma once
// A small state machine of named states ("Open", "Close", ...), each a clip:
// a length, and keyframed tracks that drive properties of UI nodes (the
// anchored position of a panel, a group's alpha, an image's colour...).
// Play(state) starts a state and applies its pose at once; the animator then
// advances in the routine step of each following frame and, when the clip
// reaches its end, raises the state's OnEnd listeners and OnClipEnd, once.
// A state with Next goes on to that state; a looping state starts over and
// raises its end once per loop; any other state holds its last pose.
//
// Time: game time, so a pause (time scale 0) freezes it, unless UpdateMode is
// UnscaledTime. A disabled or inactive animator holds where it is and goes on
// when enabled again. A state played at or past its end raises its end on
// the next frame's step, so "show it closed now" still reports the end.
// The end counts as reached within a microsecond, so a clip of 0.5 seconds
// ends on the 30th frame at 60 frames a second despite rounding.
//
// Template fields:
//   "UpdateMode": "Normal" | "UnscaledTime", "DefaultState": "Close",
//   "States": [ { "Name": "Open", "Length": 0.3, "Loop": false, "Speed": 1,
//                 "Next": "", "OnEnd": [ listener bindings, see UIActions ],
//                 "Tracks": [ { "Target": "Panel", "Property": "AnchoredPosition.y",
//                               "Keys": [[0, -400], [0.3, 0]], "Step": false } ] } ]
// Track targets are paths from the template's root, like every reference in
// a template. A key is [time, value...] with as many values as the property
// has; values between keys are interpolated linearly (or held with Step).
#include <deque>
#include <glm/glm.hpp>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

enum class AnimProperty {
    AnchoredPosition,   // UINode, 2 values
    AnchoredPositionX,  // UINode
    AnchoredPositionY,  // UINode
    SizeDelta,          // UINode, 2 values
    Scale,              // UINode, 2 values
    Alpha,              // UIGroup
    Color,              // UIGraphic, 4 values
    ColorAlpha,         // UIGraphic
    FillAmount,         // UIImage
    Active,             // the object: active while the value is 0.5 or more
};

const char* AnimPropertyName(AnimProperty p);
bool ParseAnimProperty(const std::string& text, AnimProperty& out);
int AnimPropertyArity(AnimProperty p);

struct AnimationKey {
    float Time = 0;
    glm::vec4 Value{0.0f};
};

struct AnimationTrack {
    ObjectRef Target;
    AnimProperty Property = AnimProperty::Alpha;
    std::vector<AnimationKey> Keys;  // by time
    bool Step = false;
    glm::vec4 ValueAt(float time) const;
    // A track of a one-value property from (time, value) pairs.
    static AnimationTrack Of(ObjectRef target, AnimProperty property,
                             std::initializer_list<std::pair<float, float>> keys);
};

struct AnimatorState {
    std::string Name;
    float Length = 0;  // seconds
    bool Loop = false;
    float Speed = 1;
    std::string Next;
    std::vector<AnimationTrack> Tracks;
    UIEvent<> OnEnd;
};

class Animator : public Component {
public:
    AnimatorUpdateMode UpdateMode = AnimatorUpdateMode::Normal;
    std::string DefaultState;  // played when the animator is first enabled, unless something was played before
    // Every state's end, with the state's name, after the state's own OnEnd.
    UIEvent<const std::string&> OnClipEnd;

    AnimatorState& AddState(std::string name, float length);
    bool HasState(const std::string& name) const;
    AnimatorState* FindState(const std::string& name);

    // Starts a state at a normalized time (0 its start, 1 its end) and
    // applies that pose now. An unknown state is reported and changes nothing.
    void Play(const std::string& state, float normalizedTime = 0.0f);
    void Stop();  // holds the current pose; no end is raised
    bool IsPlaying() const { return m_playing; }
    const std::string& CurrentState() const { return m_current; }
    bool IsInState(const std::string& name) const { return m_current == name; }
    // 0..1 through the current state's clip (within the current loop).
    float NormalizedTime() const;

    void LoadFields(Fields& f) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Run();
    void Tick(double dt);
    void Apply(const AnimatorState& s, double time);
    void RaiseEnd(const std::string& state);
    std::string Describe() const;

    std::deque<AnimatorState> m_states;  // references stay valid as states are added
    std::string m_current;
    double m_time = 0;  // seconds into the current state
    bool m_playing = false;
    bool m_endDue = false;  // reached its end; raise on the next step
    bool m_played = false;
    bool m_running = false;
};

}  // namespace Engine
