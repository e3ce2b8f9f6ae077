/*
 * Keeps the stack of handles on a rod and runs the match that takes a finished rope off the board.
 * Start collects the handles from the stage's ropes; after that Add and Pop change the stack, and
 * CheckMatch starts MatchCo when the two handles on it share a rope. MatchCo first waits for the
 * rope to be free, then animates it along a MatchReel, empties the stack and reports to GamePlay.
 * The flags m_matchWaiting and m_matchAnimating tell these phases apart: the wait can be
 * cancelled, the pull cannot.
 */
#include "puzzle/Rod.h"

#include <algorithm>

#include "framework/AutoDesactive.h"
#include "haptics/Vibrator.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

namespace Knotwork {

// m_arc[i] is the distance along the line from the first point to point i. Points at x = 0, 1 and
// 3 give 0, 1 and 3, so Length is 3. An empty line leaves both lists empty.
MatchReel::MatchReel(std::vector<glm::vec3> laid, RopeSim::RopeEnd into) : m_laid(std::move(laid)), m_into(into) {
    m_arc.assign(m_laid.size(), 0.0f);
    for (size_t i = 1; i < m_laid.size(); ++i) m_arc[i] = m_arc[i - 1] + glm::length(m_laid[i] - m_laid[i - 1]);
}

glm::vec3 MatchReel::PointAt(float arc) const {
    if (m_laid.empty()) return glm::vec3(0.0f);
    if (arc <= 0.0f) return m_laid.front();
    if (arc >= m_arc.back()) return m_laid.back();
    // The clamps above leave 0 < arc < m_arc.back(), so i lies between 1 and the last index. With
    // arcs 0, 1, 3 and arc 2, i is 2, the span is 2 and t is 0.5, which gives x = 2.
    const size_t i = static_cast<size_t>(std::upper_bound(m_arc.begin(), m_arc.end(), arc) - m_arc.begin());
    const float span = m_arc[i] - m_arc[i - 1];
    const float t = span > 0.0f ? (arc - m_arc[i - 1]) / span : 0.0f;
    return m_laid[i - 1] + (m_laid[i] - m_laid[i - 1]) * t;
}

// Shifts each particle's arc and lets PointAt clamp it. For arcs 0, 1, 3 and fraction 0.5 the
// shift is 1.5: toward End they become 1.5, 2.5 and 3 (4.5 clamped), toward Start 0, 0 and 1.5. At
// fraction 1 all particles sit on the chosen end.
std::vector<glm::vec3> MatchReel::At(float fraction) const {
    std::vector<glm::vec3> out(m_laid.size());
    const float shift = fraction * Length();
    const float sign = m_into == RopeSim::RopeEnd::End ? 1.0f : -1.0f;
    for (size_t i = 0; i < m_laid.size(); ++i) out[i] = PointAt(m_arc[i] + sign * shift);
    return out;
}

// Puts origin + t * direction into the plane equation and solves for t. For the plane y = 1
// (Distance -1) and a ray going straight down from y = 5, vdot is -1 and ndot is -4, so enter is
// 4. An origin lying on the plane gives 0 and false.
bool MovePlaneData::Raycast(const Engine::Ray& ray, float& enter) const {
    const float vdot = glm::dot(ray.Direction, Normal);
    const float ndot = -glm::dot(ray.Origin, Normal) - Distance;
    if (vdot == 0.0f) {
        enter = 0.0f;
        return false;
    }
    enter = ndot / vdot;
    return enter > 0.0f;
}

void Rod::LoadFields(Engine::Fields& f) {
    if (const auto* j = f.Raw("Paths")) {
        // The whole list is checked before Paths is touched, so a bad entry leaves the slots as
        // they were.
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) ok = ok && e.is_string();
        if (!ok) {
            f.Error("Paths", "expected a list of object paths (the slots, bottom first)");
        } else {
            // Sized before the callbacks are queued, since each writes to its own index later. The
            // callbacks also capture this rod, so the list must not shrink before they have run.
            Paths.assign(j->size(), {});
            for (size_t i = 0; i < j->size(); ++i)
                f.Pending().push_back({"Paths", (*j)[i].get<std::string>(), [this, i](Engine::GameObject& go) {
                                           Paths[i].Target = go.Self();
                                           return true;
                                       }});
        }
    }
    f.ReadRef("TopPos", TopPos);
    f.ReadRef("TopBackPos", TopBackPos);
    f.ReadRef("MeshRenderer", MeshRenderer);
    f.Read("NormalMat", NormalMat);
    f.Read("LightMat", LightMat);
    f.ReadRefList("MatchFx", MatchFx);
    f.ReadRef("HitFx", HitFx);
    f.ReadRef("ConfettiEffect", ConfettiEffect);
}

void Rod::Awake() {
    if (Engine::ParticleEffect* c = ConfettiEffect.Get()) c->Object().SetActive(false);
    const Engine::GameObject* top = TopPos.Get();
    const glm::vec3 p = top ? top->GetTransform().Position() : GetTransform().Position();
    MovePlane.Normal = {0.0f, 1.0f, 0.0f};
    // A horizontal plane through TopPos, or through the rod itself when that is missing. A top at
    // y = 2 gives Distance -2.
    MovePlane.Distance = -glm::dot(MovePlane.Normal, p);
    for (auto& fx : MatchFx)
        if (fx) fx->Stop();
    if (HitFx) HitFx->Stop();
}

// The y of the result holds the world z, which is why Start subtracts me.y from p.z.
glm::vec2 Rod::XZ() const {
    const glm::vec3 p = GetTransform().Position();
    return {p.x, p.z};
}

void Rod::Start() {
    // Gather the handles standing on this rod, lowest first, from the live stage's ropes.
    m_handles.clear();
    GamePlay* gp = GamePlay::Instance.Get();
    ::Stage* stage = gp ? gp->Stage.Get() : nullptr;
    if (!stage) return;
    std::vector<Engine::Ref<RopeHandle>> found;
    const glm::vec2 me = XZ();
    for (const auto& ropeRef : stage->Ropes) {
        const Rope* rope = ropeRef.Get();
        if (!rope) continue;
        for (const Engine::ObjectRef& end : rope->Handles) {
            const Engine::GameObject* go = end.Get();
            if (!go) continue;
            const glm::vec3 p = go->GetTransform().Position();
            const float dx = p.x - me.x, dz = p.z - me.y;
            // Height is left out, so handles stacked above each other all count. Offsets of 0.06
            // on both axes give about 0.085 and belong to the rod; 0.08 on both give about 0.113
            // and do not.
            if (std::sqrt(dx * dx + dz * dz) < 0.1f)
                if (auto h = go->GetComponent<RopeHandle>()) found.push_back(h);
        }
    }
    // Must come before the Add calls, as Add puts each handle on top. Handles at equal height keep
    // the order of the stage's ropes.
    std::stable_sort(found.begin(), found.end(),
                     [](const Engine::Ref<RopeHandle>& a, const Engine::Ref<RopeHandle>& b) {
                         return a->GetTransform().Position().y < b->GetTransform().Position().y;
                     });
    for (auto& h : found) Add(h);
}

Engine::Ref<RopeHandle> Rod::Peek() const { return m_handles.empty() ? Engine::Ref<RopeHandle>{} : m_handles.back(); }

// The handle's Rod still points here afterwards, which is how Add on another rod recognises a
// move.
Engine::Ref<RopeHandle> Rod::Pop() {
    if (m_handles.empty()) return {};
    auto h = m_handles.back();
    m_handles.pop_back();
    return h;
}

void Rod::Add(Engine::Ref<RopeHandle> handle) {
    if (!handle) return;
    // A handle coming from another rod is a move of the player's (the rods
    // gathering their handles at the start have none yet).
    if (handle->Rod && handle->Rod.Get() != this)
        if (GamePlay* gp = GamePlay::Instance.Get(); gp && gp->Stage) gp->Stage->Moves++;
    // Capacity is not tested here; CanTakeHandle is the test for callers that must respect it.
    m_handles.push_back(handle);
    // Set after the comparison above, which needs the previous rod.
    handle->Rod = RefTo<Rod>();
}

glm::vec3 Rod::GetTopRopeHandlePos() const {
    if (Paths.empty()) return GetTransform().Position();
    // This is the slot of the current top handle, so a new handle must be added before asking
    // where it rests. No handles and one handle both give slot 0; four handles over three slots
    // give slot 2. The size becomes an int before the subtraction, because an unsigned 0 - 1 would
    // wrap.
    const int i = std::clamp(static_cast<int>(m_handles.size()) - 1, 0, static_cast<int>(Paths.size()) - 1);
    const Engine::GameObject* t = Paths[static_cast<size_t>(i)].Target.Get();
    return t ? t->GetTransform().Position() : GetTransform().Position();
}

void Rod::ResetLight() {
    if (Engine::MeshRenderer* m = MeshRenderer.Get()) m->SharedMaterial = NormalMat;
}

void Rod::SetHighLight() {
    // A rod that cannot take the handle says so: the drop would be refused,
    // so it must not look like a target.
    if (Engine::MeshRenderer* m = MeshRenderer.Get()) m->SharedMaterial = CanTakeHandle() ? LightMat : FullMat;
}

bool Rod::IsHoveredFull() const {
    const Engine::MeshRenderer* m = MeshRenderer.Get();
    // The hover state is read back from the material. If both names are the same material, a
    // resting rod would look hovered, so that case answers false.
    return m && m->SharedMaterial == FullMat && FullMat != NormalMat;
}

bool Rod::IsHighlighted() const {
    const Engine::MeshRenderer* m = MeshRenderer.Get();
    return m && m->SharedMaterial == LightMat && LightMat != NormalMat;
}

void Rod::OnHandleMoved() {
    // Only a routine still waiting for its rope is ended: one that has begun pulling the rope
    // away must finish, or the controller would stay in its matching state for good.
    if (m_matchRoutine != 0 && m_matchWaiting) {
        StopRoutine(m_matchRoutine);
        // A stopped routine cannot clear the flag itself.
        m_matchWaiting = false;
    }
    // A routine that is already pulling merely loses its id here and runs on.
    m_matchRoutine = 0;
}

void Rod::CheckMatch() {
    // One handle or three is no match, even when two of the three share a rope.
    if (m_handles.size() != 2) return;
    int ropeIndex = -10000;
    int count = 0;
    for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) {
        const RopeHandle* h = it->Get();
        const Rope* rope = h ? h->Rope.Get() : nullptr;
        if (!rope) return;
        if (count == 0) {
            ropeIndex = rope->RopeIndex;
        } else if (rope->RopeIndex != ropeIndex) {
            return;
        }
        ++count;
    }
    // A waiting routine is replaced, so two of them do not wait for the same pair.
    if (m_matchWaiting && m_matchRoutine != 0) StopRoutine(m_matchRoutine);
    m_matchRoutine = StartRoutine(MatchCo());
}

Engine::Routine Rod::MatchCo() {
    m_matchWaiting = true;
    while (true) {
        // Checked again each frame, because the stack can change while the routine waits.
        if (m_handles.size() != 2) {
            m_matchWaiting = false;
            co_return;
        }
        GamePlay* gp = GamePlay::Instance.Get();
        const RopeHandle* top = m_handles.back().Get();
        auto rope = top ? top->Rope : Engine::Ref<Rope>{};
        ::RopeCollisionManager* cm = gp ? gp->RopeCollisionManager.Get() : nullptr;
        if (!cm) {
            if (auto found = GetWorld().FindComponent<::RopeCollisionManager>()) cm = found.Get();
        }
        // Without a collision manager there is nothing to wait for, and the pull starts at once.
        if (!rope || !cm || !cm->CheckColliding(rope)) break;
        co_await Engine::NextFrame();
    }
    // From here on OnHandleMoved no longer stops this routine.
    m_matchWaiting = false;

    auto topRef = m_handles.back();
    auto bottomRef = m_handles.front();
    auto ropeRef = topRef->Rope;
    // Makes CanTakeHandle refuse new handles until the stack has been cleared below.
    m_matchAnimating = true;
    if (GamePlay* gp = GamePlay::Instance.Get()) gp->IsMatching = true;
    // Raises the count that MoveHistory compares each frame, which ends the undo steps taken
    // before this match.
    ropeRef->IsMatched = true;

    const glm::vec3 mid = (topRef->GetTransform().Position() + bottomRef->GetTransform().Position()) * 0.5f;
    topRef->GetTransform().SetPosition(mid);
    bottomRef->GetTransform().SetPosition(mid);
    const float s = topRef->GetTransform().LocalScale().y;
    for (auto* h : {topRef.Get(), bottomRef.Get()}) {
        glm::vec3 sc = h->GetTransform().LocalScale();
        sc.y = 2.0f * s;
        h->GetTransform().SetLocalScale(sc);
    }
    auto sim = ropeRef->SimulatedRope();
    auto cursor = sim ? sim->GetComponent<Engine::RopeCursor>() : Engine::Ref<Engine::RopeCursor>{};
    const float startLen = sim ? sim->RestLength() : 0.0f;
    // The rope slides into the rod along where it lies, through the end its cursor consumes
    // from: each particle is set along the line the rope held when the match began, shifted
    // toward that end by the length reeled in so far, and the other end lets go of its handle
    // to follow. Left to the solver, a rope held at both ends on one point and shortened is
    // drawn taut into a loop that swings up off the board.
    const RopeSim::RopeEnd reelEnd = cursor ? cursor->CursorEnd : RopeSim::RopeEnd::End;
    const MatchReel reel(sim ? sim->Positions() : std::vector<glm::vec3>{}, reelEnd);
    // Only after the reel has copied the particle positions, so the path is the line as it lay
    // before the end came loose.
    if (sim) sim->ReleaseEnd(reelEnd == RopeSim::RopeEnd::End ? RopeSim::RopeEnd::Start : RopeSim::RopeEnd::End);
    // The colour's enum value is the index into MatchFx. A colour beyond the list, or an empty
    // entry, plays no effect.
    const size_t color = static_cast<size_t>(ropeRef->RopeColor);
    if (color < MatchFx.size() && MatchFx[color]) MatchFx[color]->Play();

    auto now = [this] { return static_cast<float>(GetWorld().GameTime()); };
    auto lerp = [](float a, float b, float f) { return a + (b - a) * std::clamp(f, 0.0f, 1.0f); };
    const float dura = 0.5f;
    const float startY = 2.0f * s, endY = 6.0f * s;
    const float t = now();
    float d = now() - t;
    float lastHitTime = -100.0f;
    while (d < dura) {
        // Halfway, at d = 0.25, f is 0.5: the handles' y scale is 4s, between 2s and 6s, and the
        // rope has half its length. The loop condition keeps f below 1.
        const float f = d / dura;
        for (auto& h : m_handles) {
            if (!h) continue;
            glm::vec3 sc = h->GetTransform().LocalScale();
            sc.y = lerp(startY, endY, f);
            h->GetTransform().SetLocalScale(sc);
        }
        d = now() - t;
        // The rope's own object may be gone by now (a reset): look it up each frame.
        if (auto c = ropeRef ? cursor : Engine::Ref<Engine::RopeCursor>{})
            c->SetLength(lerp(startLen, 0.0f, f));
        else if (auto a = ropeRef ? sim : Engine::Ref<Engine::RopeActor>{})
            a->SetLength(lerp(startLen, 0.0f, f));
        if (auto a = ropeRef ? sim : Engine::Ref<Engine::RopeActor>{})
            a->PlaceParticles(reel.At(std::clamp(f, 0.0f, 1.0f)));
        // The start value of -100 lets the first pass tick at once; after that, more than 0.1
        // seconds must pass between ticks.
        if (now() - lastHitTime > 0.1f) {
            lastHitTime = now();
            Vibrator::ImpactLight();
        }
        co_await Engine::NextFrame();
    }

    // Fetched again, because the controller seen before the frames of waiting may be gone.
    GamePlay* gp = GamePlay::Instance.Get();
    if (gp && !gp->MatchFxTemplate.Empty()) {
        auto fx = Engine::Templates::Instantiate(GetWorld(), gp->MatchFxTemplate.ResourcePath);
        if (fx) {
            fx.Root->GetTransform().SetPosition(GetTransform().Position() + glm::vec3(0.0f, 0.2f, 0.0f));
            if (auto ad = fx.Root->GetComponent<AutoDesactive>()) ad->Init();
        } else {
            Engine::Log::Warning("Rod " + Object().Name() + ": match effect not shown: " + fx.Error);
        }
    }
    if (ropeRef) ropeRef->Object().SetActive(false);
    // The stack is emptied and the flag dropped before the controller is told, so that it finds a
    // rod that is empty and takes handles again.
    m_handles.clear();
    m_matchAnimating = false;
    if (gp) gp->OnMatchAnimationEnded();

    co_await Engine::Seconds(0.6);
    // Looked up once more, since the controller may have gone during the pause.
    if (GamePlay* g = GamePlay::Instance.Get()) g->CheckSuccess();
}

}  // namespace Knotwork
