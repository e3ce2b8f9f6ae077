/*
 * Plays named clips of keyframes on UI objects and reads those clips from template JSON.
 * LoadFields builds the states and leaves each track's target to a resolver that runs later;
 * AddState is the way to build them from code. Play poses a state at once and makes sure one Run
 * routine is going, and Run calls Tick once per frame to move m_time, pose the tracks through
 * Apply and handle loops, follow-on states and ends. m_playing says that a clip should advance,
 * while m_running says that a routine exists to advance it, so the two can differ while the
 * animator is disabled.
 */
#include "platform/engine/ui/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/UIActions.h"
#include "platform/engine/ui/UIGraphic.h"
#include "platform/engine/ui/UIGroup.h"
#include "platform/engine/ui/UIImage.h"
#include "platform/engine/ui/UINode.h"

namespace Engine {
namespace {
// Taken off Length in both Play and Tick, so a state started at its end and one that runs to its
// end are judged alike.
constexpr double kEndTolerance = 1e-6;

struct PropertyInfo {
    AnimProperty Property;
    const char* Name;
    int Arity;
};
// Name is both the spelling that templates use and the one that messages print. Arity decides how
// many numbers a key must hold after its time. A new AnimProperty needs a row here, and the array
// size is part of the type.
constexpr std::array<PropertyInfo, 10> kProperties{{
    {AnimProperty::AnchoredPosition, "AnchoredPosition", 2},
    {AnimProperty::AnchoredPositionX, "AnchoredPosition.x", 1},
    {AnimProperty::AnchoredPositionY, "AnchoredPosition.y", 1},
    {AnimProperty::SizeDelta, "SizeDelta", 2},
    {AnimProperty::Scale, "Scale", 2},
    {AnimProperty::Alpha, "Alpha", 1},
    {AnimProperty::Color, "Color", 4},
    {AnimProperty::ColorAlpha, "Color.a", 1},
    {AnimProperty::FillAmount, "FillAmount", 1},
    {AnimProperty::Active, "Active", 1},
}};

// A property without a row falls back to the first row, so the returned reference is valid for any
// argument.
const PropertyInfo& Info(AnimProperty p) {
    for (auto& i : kProperties)
        if (i.Property == p) return i;
    return kProperties[0];
}

// Whether an object carries what a property drives.
bool Supports(const GameObject& go, AnimProperty p) {
    // Has to agree with the component that ApplyValue looks up for the same property. GetComponent
    // matches by dynamic_cast, so asking for UIGraphic also finds components derived from it.
    switch (p) {
        case AnimProperty::AnchoredPosition:
        case AnimProperty::AnchoredPositionX:
        case AnimProperty::AnchoredPositionY:
        case AnimProperty::SizeDelta:
        case AnimProperty::Scale: return static_cast<bool>(go.GetComponent<UINode>());
        case AnimProperty::Alpha: return static_cast<bool>(go.GetComponent<UIGroup>());
        case AnimProperty::Color:
        case AnimProperty::ColorAlpha: return static_cast<bool>(go.GetComponent<UIGraphic>());
        case AnimProperty::FillAmount: return static_cast<bool>(go.GetComponent<UIImage>());
        case AnimProperty::Active: return true;
    }
    return false;
}

// Wording for the warning in Apply; keep it in line with the lookups in Supports and ApplyValue.
const char* Needs(AnimProperty p) {
    switch (p) {
        case AnimProperty::Alpha: return "UIGroup";
        case AnimProperty::Color:
        case AnimProperty::ColorAlpha: return "UIImage or UIText";
        case AnimProperty::FillAmount: return "UIImage";
        case AnimProperty::Active: return "object";
        default: return "UINode";
    }
}

// Applies a value; false when the target lacks what the property drives.
bool ApplyValue(GameObject& go, AnimProperty p, const glm::vec4& v) {
    // One-value properties take their number from v.x, including AnchoredPositionY, because a key
    // stores its first value there. The single-axis cases write one coordinate and leave the other
    // as it was.
    switch (p) {
        case AnimProperty::AnchoredPosition:
        case AnimProperty::AnchoredPositionX:
        case AnimProperty::AnchoredPositionY:
        case AnimProperty::SizeDelta:
        case AnimProperty::Scale: {
            auto n = go.GetComponent<UINode>();
            if (!n) return false;
            if (p == AnimProperty::AnchoredPosition) n->AnchoredPosition = {v.x, v.y};
            if (p == AnimProperty::AnchoredPositionX) n->AnchoredPosition.x = v.x;
            if (p == AnimProperty::AnchoredPositionY) n->AnchoredPosition.y = v.x;
            if (p == AnimProperty::SizeDelta) n->SizeDelta = {v.x, v.y};
            if (p == AnimProperty::Scale) n->Scale = {v.x, v.y};
            return true;
        }
        case AnimProperty::Alpha: {
            auto g = go.GetComponent<UIGroup>();
            if (g) g->SetAlpha(v.x);
            return static_cast<bool>(g);
        }
        case AnimProperty::Color:
        case AnimProperty::ColorAlpha: {
            auto g = go.GetComponent<UIGraphic>();
            if (!g) return false;
            if (p == AnimProperty::Color)
                g->Color = glm::clamp(v, glm::vec4(0.0f), glm::vec4(1.0f));
            else
                g->SetOpacity(v.x);
            return true;
        }
        case AnimProperty::FillAmount: {
            auto i = go.GetComponent<UIImage>();
            if (i) i->SetFillAmount(v.x);
            return static_cast<bool>(i);
        }
        case AnimProperty::Active: {
            // Interpolated keys switch at the halfway value: from 0 at 0 s to 1 at 1 s, the object
            // turns active at 0.5 s. SetActive is called just on a change, not on every frame the
            // track is applied.
            const bool on = v.x >= 0.5f;
            if (go.ActiveSelf() != on) go.SetActive(on);
            return true;
        }
    }
    return false;
}

// Passes the messages of a nested field reader on, named from the outer field.
void Forward(Fields& f, const std::string& label, const Fields& sub) {
    // Each message is cut at its first ": " into a place and a reason, and the outer label goes in
    // front of the place. Without that separator the whole text becomes the place and the reason
    // is "wrong value".
    for (auto& e : sub.Errors()) {
        const size_t colon = e.find(": ");
        f.Error(label + e.substr(0, colon), colon == std::string::npos ? "wrong value" : e.substr(colon + 2));
    }
    for (auto& u : sub.UnreadFields()) f.Error(label + "." + u, "unknown field");
}

// Walks up through the parents and puts each name in front, giving for example "/Root/Panel". Used
// for messages.
std::string PathOf(const GameObject& go) {
    std::string p = go.Name();
    for (const GameObject* q = go.GetTransform().Parent().Get(); q; q = q->GetTransform().Parent().Get())
        p = q->Name() + "/" + p;
    return "/" + p;
}
}  // namespace

const char* AnimPropertyName(AnimProperty p) { return Info(p).Name; }
int AnimPropertyArity(AnimProperty p) { return Info(p).Arity; }
// The match is exact and case-sensitive; out is left untouched when nothing matches.
bool ParseAnimProperty(const std::string& text, AnimProperty& out) {
    for (auto& i : kProperties)
        if (text == i.Name) {
            out = i.Property;
            return true;
        }
    return false;
}

// Needs Keys sorted by time. Outside the keyed range the nearest end key holds, and those early
// returns also guarantee that the search below finds a key on both sides of t. With keys -400 at 0
// and 0 at 0.3, t = 0.15 gives k = 0.5 and the value -200. Of two inner keys with the same time
// the later one wins from that time on, which makes a sudden jump.
glm::vec4 AnimationTrack::ValueAt(float t) const {
    if (Keys.empty()) return glm::vec4(0.0f);
    if (t <= Keys.front().Time) return Keys.front().Value;
    if (t >= Keys.back().Time) return Keys.back().Value;
    // The last key at or before t, and the one after it.
    auto it = std::upper_bound(Keys.begin(), Keys.end(), t, [](float v, const AnimationKey& k) { return v < k.Time; });
    const AnimationKey& b = *it;
    const AnimationKey& a = *(it - 1);
    if (Step || !(b.Time > a.Time)) return a.Value;
    const float k = (t - a.Time) / (b.Time - a.Time);
    return a.Value + (b.Value - a.Value) * k;
}

AnimationTrack AnimationTrack::Of(ObjectRef target, AnimProperty property,
                                  std::initializer_list<std::pair<float, float>> keys) {
    // Values go into x and the other three parts stay 0. The pairs are kept in the order given, so
    // the caller has to pass them by time.
    AnimationTrack t;
    t.Target = target;
    t.Property = property;
    for (auto& [time, value] : keys) t.Keys.push_back({time, glm::vec4(value, 0, 0, 0)});
    return t;
}

// A length that is negative or not a number becomes 0. Names are not compared here: with
// duplicates, FindState returns the state added first.
AnimatorState& Animator::AddState(std::string name, float length) {
    m_states.emplace_back();
    AnimatorState& s = m_states.back();
    s.Name = std::move(name);
    s.Length = length > 0 ? length : 0.0f;
    return s;
}

bool Animator::HasState(const std::string& name) const {
    return std::any_of(m_states.begin(), m_states.end(), [&](const AnimatorState& s) { return s.Name == name; });
}

AnimatorState* Animator::FindState(const std::string& name) {
    for (auto& s : m_states)
        if (s.Name == name) return &s;
    return nullptr;
}

std::string Animator::Describe() const { return "animator of \"" + PathOf(Object()) + "\""; }

void Animator::Play(const std::string& state, float normalizedTime) {
    AnimatorState* s = FindState(state);
    if (!s) {
        Log::Warning(Describe() + " has no state \"" + state + "\"");
        return;
    }
    // Set only once the state is known to exist, so a failed Play does not keep OnEnable from
    // starting DefaultState.
    m_played = true;
    m_current = s->Name;
    // The self-comparison is false for NaN, which then starts the clip at 0. Values above 1 pass
    // through: a non-looping state is cut back to its Length below, while a looping one is wrapped
    // by the next Tick.
    const float n = normalizedTime == normalizedTime ? std::max(0.0f, normalizedTime) : 0.0f;
    m_time = static_cast<double>(n) * s->Length;
    m_playing = true;
    // The end is only noted here and raised by Tick, so listeners do not run inside the call to
    // Play. A non-looping state of length 0 is due at once, as 0 >= 0 - 1e-6.
    m_endDue = !s->Loop && m_time >= s->Length - kEndTolerance;
    if (m_endDue) m_time = s->Length;
    Apply(*s, m_time);
    // Checked after Apply, since an Active track may have switched objects on or off. A routine
    // that is already going picks up the new state by itself; a second one would advance time
    // twice per frame. On a disabled animator the state is kept, and OnEnable starts the routine.
    if (!m_running && IsActiveAndEnabled()) {
        m_running = true;
        StartRoutine(Run());
    }
}

void Animator::Stop() {
    // The routine is not cancelled: on its next step Tick returns early and Run finishes. If Play
    // comes before that, the same routine carries on with the new state.
    m_playing = false;
    m_endDue = false;
}

float Animator::NormalizedTime() const {
    // A state of length 0 counts as complete (1), which also avoids a division by zero. With no
    // matching current state the result is 0.
    for (auto& s : m_states)
        if (s.Name == m_current)
            return s.Length > 0 ? static_cast<float>(std::clamp(m_time / s.Length, 0.0, 1.0)) : 1.0f;
    return 0.0f;
}

void Animator::OnEnable() {
    // If DefaultState names no known state, m_played stays false and the next enabling tries
    // again.
    if (!m_played && !DefaultState.empty()) {
        Play(DefaultState);
        return;
    }
    // Resumes what OnDisable interrupted, from the m_time that was kept.
    if ((m_playing || m_endDue) && !m_running) {
        m_running = true;
        StartRoutine(Run());
    }
}

void Animator::OnDisable() {
    // Deactivation ends a component's routines; disabling alone does not.
    // Either way the animator holds and restarts its step when enabled.
    StopAllRoutines();
    // A stopped routine does not reach the line in Run that clears this flag. Left set, it would
    // keep OnEnable and Play from starting a new routine.
    m_running = false;
}

Routine Animator::Run() {
    while (m_playing) {
        // Waiting comes first, so the pose set by Play stands until a later step, and the time
        // read below belongs to the frame being advanced. A listener that calls Play during Tick
        // sets m_playing again, and this loop simply goes on.
        co_await NextFrame();
        const TimeState& t = GetWorld().Time();
        Tick(UpdateMode == AnimatorUpdateMode::UnscaledTime ? t.UnscaledDeltaTime : t.DeltaTime);
    }
    m_running = false;
}

void Animator::Tick(double dt) {
    AnimatorState* s = FindState(m_current);
    if (!s || !m_playing) {
        m_playing = false;
        return;
    }
    // When the end is already due, time is not advanced: Play has put m_time at Length, and only
    // the end handling is left to do.
    if (!m_endDue) {
        // Negative time steps and speeds count as 0, so a clip does not run backwards and a Speed
        // of 0 freezes it.
        m_time += std::max(0.0, dt) * std::max(0.0f, s->Speed);
        if (m_time < s->Length - kEndTolerance) {
            Apply(*s, m_time);
            return;
        }
    }
    m_endDue = false;
    // Time past the end is carried over so that loops and chained states keep pace. With Length
    // 0.5, m_time 0.48 and a step of 0.05, over is 0.03. It is 0 when the end was reached through
    // the tolerance.
    const double over = std::max(0.0, m_time - s->Length);
    // Kept as a copy because m_current may already name the next state when the listeners run.
    const std::string ended = s->Name;
    // Loop takes precedence over Next. A step longer than the clip still raises one end: with
    // Length 0.2 and over 0.5, fmod leaves about 0.1. The length check keeps fmod from dividing by
    // zero.
    if (s->Loop) {
        m_time = s->Length > 0 ? std::fmod(over, static_cast<double>(s->Length)) : 0.0;
        Apply(*s, m_time);
    } else if (!s->Next.empty() && FindState(s->Next)) {
        // The finished state gets its last pose first, so properties that the next state does not
        // drive rest at their final values rather than at those of the previous frame.
        Apply(*s, s->Length);
        AnimatorState* next = FindState(s->Next);
        m_current = next->Name;
        // The leftover is capped at the next state's Length, so one tick passes through at most
        // one transition. If the cap is reached, that state ends on the following tick.
        m_time = std::min(over, static_cast<double>(next->Length));
        Apply(*next, m_time);
    } else {
        // Also reached when Next names a state that does not exist; the clip then holds its last
        // pose.
        m_time = s->Length;
        Apply(*s, m_time);
        m_playing = false;
    }
    // Listeners may play another state: they see the state machine settled.
    RaiseEnd(ended);
}

void Animator::RaiseEnd(const std::string& state) {
    // The state is looked up by the finished name, not m_current, so both events report the same
    // state even if an OnEnd listener plays another one.
    if (AnimatorState* s = FindState(state)) s->OnEnd.Invoke("the end of \"" + state + "\" in the " + Describe());
    OnClipEnd.Invoke("the clip end of the " + Describe(), state);
}

void Animator::Apply(const AnimatorState& s, double time) {
    // Tracks are applied in list order, so of two tracks driving the same property of one object
    // the later wins. A target without the needed component is logged and the remaining tracks
    // still apply.
    for (const AnimationTrack& tr : s.Tracks) {
        GameObject* go = tr.Target.Get();
        if (!go) continue;  // the target is gone: nothing left to move
        if (!ApplyValue(*go, tr.Property, tr.ValueAt(static_cast<float>(time))))
            Log::Warning(Describe() + ": \"" + PathOf(*go) + "\" has no " + Needs(tr.Property) + " for " +
                         AnimPropertyName(tr.Property));
    }
}

void Animator::LoadFields(Fields& f) {
    // Stays empty when the field is absent, and then UpdateMode keeps its value.
    std::string mode;
    f.Read("UpdateMode", mode);
    if (mode == "UnscaledTime")
        UpdateMode = AnimatorUpdateMode::UnscaledTime;
    else if (mode == "Normal")
        UpdateMode = AnimatorUpdateMode::Normal;
    else if (!mode.empty())
        f.Error("UpdateMode", "expected \"Normal\" or \"UnscaledTime\"");
    f.Read("DefaultState", DefaultState);
    if (const nlohmann::json* states = f.Raw("States")) {
        if (!states->is_array()) {
            f.Error("States", "expected a list of states");
        } else {
            for (size_t si = 0; si < states->size(); ++si) {
                const nlohmann::json& sj = (*states)[si];
                const std::string label = "States[" + std::to_string(si) + "]";
                if (!sj.is_object()) {
                    f.Error(label, "expected a state object");
                    continue;
                }
                Fields sf(&sj, "");
                std::string name;
                float length = 0, speed = 1;
                bool loop = false;
                std::string next;
                sf.Read("Name", name);
                sf.Read("Length", length);
                sf.Read("Loop", loop);
                sf.Read("Speed", speed);
                sf.Read("Next", next);
                const nlohmann::json* tracks = sf.Raw("Tracks");
                const nlohmann::json* onEnd = sf.Raw("OnEnd");
                // Has to follow every Read and Raw on sf, because fields not asked for by then are
                // reported as unknown.
                Forward(f, label, sf);
                if (name.empty()) f.Error(label + ".Name", "a state needs a name");
                if (HasState(name)) f.Error(label + ".Name", "a second state named \"" + name + "\"");
                if (length < 0) f.Error(label + ".Length", "must not be negative");
                if (speed < 0) f.Error(label + ".Speed", "must not be negative");
                // Counts the states held, not the entries of the list: it falls behind si when an
                // entry that is not an object was skipped. The callbacks below use it to find the
                // state again.
                const size_t index = m_states.size();
                AnimatorState& st = AddState(name, length);
                st.Loop = loop;
                st.Speed = speed;
                st.Next = next;
                if (tracks) {
                    if (!tracks->is_array()) {
                        f.Error(label + ".Tracks", "expected a list of tracks");
                    } else {
                        for (size_t ti = 0; ti < tracks->size(); ++ti) {
                            const nlohmann::json& tj = (*tracks)[ti];
                            const std::string tl = label + ".Tracks[" + std::to_string(ti) + "]";
                            if (!tj.is_object()) {
                                f.Error(tl, "expected a track object");
                                continue;
                            }
                            AnimationTrack tr;
                            std::string prop, target;
                            bool hasTarget = tj.contains("Target");
                            Fields tf(&tj, "");
                            tf.Read("Property", prop);
                            tf.Read("Target", target);
                            tf.Read("Step", tr.Step);
                            const nlohmann::json* keys = tf.Raw("Keys");
                            Forward(f, tl, tf);
                            if (!ParseAnimProperty(prop, tr.Property)) {
                                f.Error(tl + ".Property", "unknown property \"" + prop + "\"");
                                continue;
                            }
                            const int arity = AnimPropertyArity(tr.Property);
                            if (!keys || !keys->is_array() || keys->empty()) {
                                f.Error(tl + ".Keys", "expected a list of [time, value...]");
                                continue;
                            }
                            bool ok = true;
                            for (size_t ki = 0; ki < keys->size() && ok; ++ki) {
                                const nlohmann::json& kj = (*keys)[ki];
                                const std::string kl = tl + ".Keys[" + std::to_string(ki) + "]";
                                // One time plus one number per value: a Color key has 5 entries,
                                // an Alpha key 2.
                                if (!kj.is_array() || kj.size() != static_cast<size_t>(arity + 1)) {
                                    f.Error(kl, "expected [time" + std::string(arity == 1 ? ", value" : ", values") +
                                                    "] with " + std::to_string(arity) + " value(s) for " + prop);
                                    ok = false;
                                    break;
                                }
                                AnimationKey k;
                                for (int c = 0; c <= arity; ++c) {
                                    const auto& v = kj[static_cast<size_t>(c)];
                                    if (!v.is_number() || !std::isfinite(v.get<double>())) {
                                        f.Error(kl, "expected finite numbers");
                                        ok = false;
                                        break;
                                    }
                                    const float x = static_cast<float>(v.get<double>());
                                    if (c == 0)
                                        k.Time = x;
                                    else
                                        k.Value[c - 1] = x;
                                }
                                if (!ok) break;
                                // The small allowance accepts a key placed on the state's end
                                // despite rounding. Equal times are accepted by the order check,
                                // which is how a track makes a sudden jump.
                                if (k.Time < 0 || k.Time > length + 1e-6f) {
                                    f.Error(kl, "time must be within the state's Length");
                                    ok = false;
                                } else if (!tr.Keys.empty() && k.Time < tr.Keys.back().Time) {
                                    f.Error(kl, "keys must be in time order");
                                    ok = false;
                                }
                                tr.Keys.push_back(k);
                            }
                            // One bad key drops its whole track, so no half-read curve is played;
                            // the next track is still read.
                            if (!ok) continue;
                            // Positions are captured instead of a pointer to the track, because
                            // Tracks is a vector and may move its elements as more are added.
                            const size_t trackIndex = st.Tracks.size();
                            const AnimProperty property = tr.Property;
                            st.Tracks.push_back(std::move(tr));
                            // Resolved once every object of the copy exists.
                            if (!hasTarget) target = "";
                            f.Pending().push_back(
                                {tl + ".Target", target, [this, index, trackIndex, property](GameObject& go) {
                                     // Returning false refuses a target that lacks the needed
                                     // component at load time, before the clip is played. Until
                                     // this has run, Target refers to no object and Apply skips
                                     // the track.
                                     if (!Supports(go, property)) return false;
                                     m_states[index].Tracks[trackIndex].Target = go.Self();
                                     return true;
                                 }});
                        }
                    }
                }
                if (onEnd)
                    UIActions::ReadListeners(f, label + ".OnEnd", *onEnd, [this, index](UIActions::Action a) {
                        m_states[index].OnEnd.AddListener([a] { a(); });
                    });
            }
        }
    }
    // Checked after the whole list is read, because Next may name a state that comes later in it.
    for (size_t i = 0; i < m_states.size(); ++i)
        if (!m_states[i].Next.empty() && !HasState(m_states[i].Next))
            f.Error("States[" + std::to_string(i) + "].Next", "no state named \"" + m_states[i].Next + "\"");
    if (!DefaultState.empty() && !HasState(DefaultState))
        f.Error("DefaultState", "no state named \"" + DefaultState + "\"");
}

}  // namespace Engine
