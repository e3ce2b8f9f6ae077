/*
 * Runs time-based animations: a factory packs a target, a duration and two closures into a motion,
 * the manager stores it as an entry, and the caller gets a light handle holding a world serial and
 * an id. Each update advances the entries, runs the begin closure once after the delay, then
 * applies eased progress until the end. Callbacks may create or kill tweens, so entries are marked
 * dead first and erased only when no update is walking the list.
 */
#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Tweening.h"
#include "platform/engine/CallOut.h"
#include "platform/engine/World.h"

namespace Engine {

// Progress is clamped, but the result may leave 0..1: OutBack at t = 0.7 gives about 1.08 before
// settling at 1.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        // Both halves meet at 0.5 when t is 0.5, so there is no jump where the formula switches.
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : (t - 1.0f) * (2.0f * t - 2.0f) * (2.0f * t - 2.0f) + 1.0f;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1.0f, u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    }
    return t;
}

namespace {
// Handles keep a serial rather than a pointer, so one that outlives its world finds null here and
// its calls do nothing.
TweenManager* ManagerOf(uint32_t serial) {
    World* w = WorldBySerial(serial);
    return w ? &w->Tweens() : nullptr;
}
}  // namespace

// The setters return the handle even when the tween has ended, so a chain of calls can go on
// regardless.
Tween& Tween::SetEase(Ease ease) {
    if (auto* m = ManagerOf(m_world)) m->SetEase(m_id, ease);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto* m = ManagerOf(m_world)) m->SetOnComplete(m_id, std::move(fn));
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (auto* m = ManagerOf(m_world)) m->SetDelay(m_id, seconds);
    return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    if (auto* m = ManagerOf(m_world)) m->SetIgnoreTimeScale(m_id, ignore);
    return *this;
}
void Tween::Kill(bool complete) {
    if (auto* m = ManagerOf(m_world)) m->Kill(m_id, complete);
}
bool Tween::IsActive() const {
    auto* m = ManagerOf(m_world);
    return m && m->IsActive(m_id);
}

Tween TweenManager::Create(Motion motion) {
    const TweenId id = m_nextId++;
    Entry e;
    e.Id = id;
    e.M = std::move(motion);
    // The negated test catches NaN as well as negative durations. Both become 0, which completes
    // on the first update past the delay.
    if (!(e.M.Duration >= 0.0f)) e.M.Duration = 0.0f;
    m_entries.push_back(std::move(e));
    return Tween(m_world, id);
}

TweenManager::Entry* TweenManager::FindEntry(TweenId id) {
    // Ids grow with creation order, so the list is sorted by id.
    auto it =
        std::lower_bound(m_entries.begin(), m_entries.end(), id, [](const Entry& e, TweenId v) { return e.Id < v; });
    // Dead entries can stay in the list until the next sweep, so they are hidden here and count as
    // gone for each lookup by id.
    return it != m_entries.end() && it->Id == id && !it->Dead ? &*it : nullptr;
}
const TweenManager::Entry* TweenManager::FindEntry(TweenId id) const {
    return const_cast<TweenManager*>(this)->FindEntry(id);
}

void TweenManager::SetEase(TweenId id, Ease ease) {
    if (Entry* e = FindEntry(id)) e->EaseKind = ease;
}
void TweenManager::SetOnComplete(TweenId id, std::function<void()> fn) {
    if (Entry* e = FindEntry(id)) e->Complete = std::move(fn);
}
void TweenManager::SetDelay(TweenId id, float seconds) {
    // The argument order matters: a NaN compares false and leaves the 0.
    if (Entry* e = FindEntry(id)) e->Delay = std::max(0.0f, seconds);
}
void TweenManager::SetIgnoreTimeScale(TweenId id, bool ignore) {
    if (Entry* e = FindEntry(id)) e->IgnoreTimeScale = ignore;
}
bool TweenManager::IsActive(TweenId id) const { return FindEntry(id) != nullptr; }

size_t TweenManager::ActiveCount() const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.Dead; }));
}

void TweenManager::Finish(Entry& e, bool complete) {
    if (e.Dead) return;
    // Marked before any callback runs, so a callback that kills the same tween finds nothing and
    // cannot complete it twice.
    e.Dead = true;
    if (!complete) return;
    const TweenId id = e.Id;
    // Copy out: the callbacks may create tweens and move the list.
    auto apply = e.M.Apply;
    // A tween completed during its delay has not captured its start value yet, so begin must still
    // run before the final apply.
    std::function<void()> begin = e.Begun ? nullptr : e.M.Begin;
    auto done = std::move(e.Complete);
    const Ease ease = e.EaseKind;
    const bool alive = static_cast<bool>(e.M.Target);
    (void)id;
    // With the target gone, even a requested completion runs no callbacks.
    if (!alive) return;
    CallOut("tween completion", [&] {
        if (begin) begin();
        if (apply) apply(Evaluate(ease, 1.0f));
        if (done) done();
    });
}

void TweenManager::Kill(TweenId id, bool complete) {
    if (Entry* e = FindEntry(id)) Finish(*e, complete);
    // Erasing during an update would shift the entries under its index, so the sweep is then left
    // to the end of that update.
    if (!m_walking) std::erase_if(m_entries, [](const Entry& x) { return x.Dead; });
}

int TweenManager::KillTarget(ObjectRef target, bool complete) {
    int n = 0;
    // Ids are gathered first because completion callbacks may change the list. Each is looked up
    // again, and a tween already ended by an earlier callback is skipped and not counted.
    std::vector<TweenId> ids;
    for (auto& e : m_entries)
        if (!e.Dead && e.M.Target == target) ids.push_back(e.Id);
    for (TweenId id : ids)
        if (Entry* e = FindEntry(id)) {
            Finish(*e, complete);
            ++n;
        }
    if (!m_walking) std::erase_if(m_entries, [](const Entry& x) { return x.Dead; });
    return n;
}

void TweenManager::Update(double deltaTime, double unscaledDeltaTime) {
    m_walking = true;
    // The count is fixed up front, so tweens created by callbacks in this pass first advance in
    // the next update. Nothing is erased meanwhile, which keeps the indices valid.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_entries[i].Dead) continue;
        if (!m_entries[i].M.Target) {  // the target died: end silently
            m_entries[i].Dead = true;
            continue;
        }
        Entry& e = m_entries[i];
        e.Elapsed += e.IgnoreTimeScale ? unscaledDeltaTime : deltaTime;
        // Elapsed includes the delay, and the begin closure waits until it has passed.
        if (e.Elapsed < e.Delay) continue;
        const bool ok = CallOut("tween", [&] {
            if (!e.Begun) {
                // Set before the call so that Finish, which may follow in this same step, does not
                // run begin again.
                e.Begun = true;
                if (e.M.Begin) e.M.Begin();
            }
            // With delay 0.5, duration 2 and elapsed 1.5, t is (1.5 - 0.5) / 2 = 0.5. A zero
            // duration goes straight to 1, avoiding the division.
            const double t = e.M.Duration > 0 ? (e.Elapsed - e.Delay) / e.M.Duration : 1.0;
            if (t >= 1.0) {
                // Finishing applies progress of exactly 1, so a long frame cannot overshoot the
                // end.
                Finish(m_entries[i], true);
            } else if (e.M.Apply) {
                e.M.Apply(Evaluate(e.EaseKind, static_cast<float>(t)));
            }
        });
        // A tween whose callback failed is dropped, so that it does not fail again every frame.
        if (!ok) m_entries[i].Dead = true;
    }
    m_walking = false;
    std::erase_if(m_entries, [](const Entry& x) { return x.Dead; });
}

namespace Tweening {
namespace {
TweenManager& Manager() { return World::Current().Tweens(); }

// Shared by a tween's two closures: begin writes the start value and apply reads it. It is held by
// shared pointer because each closure keeps its own copy of its captures.
struct VecState {
    glm::vec3 Start{0.0f};
};
}  // namespace

// The start is read when the tween begins, not when it is created, so movement during the delay is
// respected. Each step sets a world position, so a moving parent does not shift the path.
Tween Move(ObjectRef target, glm::vec3 end, float duration) {
    auto st = std::make_shared<VecState>();
    return Manager().Create({target, duration,
                             [target, st] {
                                 if (auto* go = target.Get()) st->Start = go->GetTransform().Position();
                             },
                             [target, st, end](float k) {
                                 if (auto* go = target.Get())
                                     go->GetTransform().SetPosition(st->Start + (end - st->Start) * k);
                             }});
}

// Works in the parent's space, so the path travels along with a moving parent.
Tween LocalMove(ObjectRef target, glm::vec3 end, float duration) {
    auto st = std::make_shared<VecState>();
    return Manager().Create({target, duration,
                             [target, st] {
                                 if (auto* go = target.Get()) st->Start = go->GetTransform().LocalPosition();
                             },
                             [target, st, end](float k) {
                                 if (auto* go = target.Get())
                                     go->GetTransform().SetLocalPosition(st->Start + (end - st->Start) * k);
                             }});
}

Tween Scale(ObjectRef target, glm::vec3 end, float duration) {
    auto st = std::make_shared<VecState>();
    return Manager().Create({target, duration,
                             [target, st] {
                                 if (auto* go = target.Get()) st->Start = go->GetTransform().LocalScale();
                             },
                             [target, st, end](float k) {
                                 if (auto* go = target.Get())
                                     go->GetTransform().SetLocalScale(st->Start + (end - st->Start) * k);
                             }});
}

// The target only ties the tween to an object's lifetime and to Kill; the value passes through the
// two functions. Without a getter the start is 0. From 2 to 10, k = 0.25 sets 4.
Tween To(ObjectRef target, std::function<float()> getter, std::function<void(float)> setter, float end,
         float duration) {
    auto start = std::make_shared<float>(0.0f);
    return Manager().Create({target, duration, [getter, start] { *start = getter ? getter() : 0.0f; },
                             [setter, start, end](float k) {
                                 if (setter) setter(*start + (end - *start) * k);
                             }});
}

int Kill(ObjectRef target, bool complete) { return Manager().KillTarget(target, complete); }
}  // namespace Tweening

}  // namespace Engine
