#include "puzzle/StageCameraFramer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Device.h"
#include "platform/RopePhysics.h"
#include "puzzle/GamePlay.h"
#include "puzzle/IGameUI.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

namespace {

// Every rope of the stage has a known length (its simulation is loaded).
bool RopeLengthsKnown(const Stage* stage) {
    if (!stage) return true;
    for (const auto& r : stage->Ropes) {
        if (!r) continue;
        auto sim = r->SimulatedRope();
        if (!sim || !sim->IsLoaded()) return false;
    }
    return true;
}

}  // namespace

void StageCameraFramer::LoadFields(Engine::Fields& f) {
    f.Read("Pitch", Settings.Pitch);
    f.Read("Margin", Settings.Margin);
    f.Read("RopeReach", Settings.RopeReach);
    f.Read("LiftHeight", Settings.LiftHeight);
    f.Read("MinDistance", Settings.MinDistance);
    f.Read("EdgeInset", Settings.EdgeInset);
}

void StageCameraFramer::Update() {
    auto gp = GamePlay::Instance;
    const Stage* st = gp && gp->Stage ? gp->Stage.Get() : nullptr;
    const Engine::SlotId stage = st ? gp->Stage.Id() : Engine::SlotId{};
    const bool lengthsNow = !m_lengthsKnown && stage == m_framedStage && RopeLengthsKnown(st);
    const IGameUI* ui = IGameUI::Current();
    const float cards = ui ? ui->CardsBottomPx() : -1.0f;
    if (stage == m_framedStage && !lengthsNow && m_screenW == Engine::Device::ScreenWidth() &&
        m_screenH == Engine::Device::ScreenHeight() && cards == m_cardsBottom) {
        PublishBoard();  // a theme switched on later takes the board too
        return;
    }
    FrameNow();
}

void StageCameraFramer::FrameNow() {
    auto cam = GetComponent<Engine::Camera>();
    if (!cam) return;
    auto gp = GamePlay::Instance;
    const Stage* st = gp && gp->Stage ? gp->Stage.Get() : nullptr;
    m_framedStage = st ? gp->Stage.Id() : Engine::SlotId{};
    m_screenW = Engine::Device::ScreenWidth();
    m_screenH = Engine::Device::ScreenHeight();
    m_lengthsKnown = RopeLengthsKnown(st);
    const IGameUI* ui = IGameUI::Current();
    m_cardsBottom = ui ? ui->CardsBottomPx() : -1.0f;
    Settings.CardsBottomPx = m_cardsBottom;
    m_board = BoardOf(st, Settings);
    m_table = TableOf(st, Settings);
    Frame(*cam, st, Settings);
    m_playfield = st ? PlayfieldOf(*cam, *st, m_table, Settings) : m_table;
    PublishBoard();
}

void StageCameraFramer::PublishBoard() {
    const glm::vec3 centre(0.5f * (m_table.x + m_table.z), 0.0f, 0.5f * (m_table.y + m_table.w));
    const glm::vec3 size(m_table.z - m_table.x, 1.0f, m_table.w - m_table.y);
    for (auto& ref : GetWorld().FindComponents<Engine::MeshRenderer>()) {
        Engine::MeshRenderer* mr = ref.Get();
        if (!mr || mr->Mesh != "board" || !mr->Object().ActiveInHierarchy()) continue;
        Engine::Transform& t = mr->GetTransform();
        if (t.Position() != centre) t.SetPosition(centre);
        if (t.LocalScale() != size) t.SetLocalScale(size);
    }
    auto gp = GamePlay::Instance;
    if (gp && gp->Stage && gp->Stage.Id() == m_framedStage) LayBounds(*gp->Stage, m_playfield);
}

namespace {

// The height of the plane a dragged handle moves in (the rods' tops), or nothing without rods.
std::optional<float> DragPlaneY(const Stage& stage) {
    float y = 0.0f;
    int rods = 0;
    for (auto& r : stage.Rods)
        if (r) y += -r->MovePlane.Distance, ++rods;
    if (rods == 0) return std::nullopt;
    return y / static_cast<float>(rods);
}

}  // namespace

glm::vec4 StageCameraFramer::PlayfieldOf(const Engine::Camera& camera, const Stage& stage, const glm::vec4& table,
                                         const Framing& framing) {
    const std::optional<float> planeY = DragPlaneY(stage);
    if (!planeY) return table;
    // Where the play rect's top and bottom rows meet the drag plane: a handle carried further
    // would go under the HUD strip (or the tutorial's cards) or the banner. The camera looks
    // straight down the stage's z with no roll, so each row of the screen meets the plane
    // along one z.
    const PlayRect rect = PlayRectOf(framing);
    const float midX = 0.5f * float(std::max(1, Engine::Device::ScreenWidth()));
    auto zAtRow = [&](float row) -> std::optional<float> {
        const Engine::Ray ray = camera.ScreenPointToRay({midX, row});
        if (!(ray.Direction.y < -1e-4f)) return std::nullopt;  // the row looks over the horizon
        return ray.At((*planeY - ray.Origin.y) / ray.Direction.y).z;
    };
    // Half a unit inside the table's edge: the handle's own body stays over the table, and so
    // does the slack of the rope that hangs from it.
    const float inset = std::min(framing.EdgeInset, 0.25f * std::min(table.z - table.x, table.w - table.y));
    glm::vec4 field = table + glm::vec4(inset, inset, -inset, -inset);
    if (auto z = zAtRow(rect.Lo.y); z && *z > field.y) field.w = std::min(field.w, *z);
    if (auto z = zAtRow(rect.Hi.y); z && *z < field.w) field.y = std::max(field.y, *z);
    return field;
}

void StageCameraFramer::LayBounds(Stage& stage, const glm::vec4& field) {
    // The slabs lie in the plane the dragged handle moves in: the pointer's ray crosses it where
    // the handle goes. Tested on the ground instead, the ray (slanting down away from the
    // viewer) would end a drag only once the handle was most of a unit past the near edge, and
    // stop it as far short of the far one.
    const std::optional<float> y = DragPlaneY(stage);
    if (!y) return;
    const float planeY = *y;
    const Engine::ObjectRef bounds = stage.GetTransform().Find("Boundaries");
    if (!bounds) return;
    const float big = 60.0f;
    const glm::vec2 c(0.5f * (field.x + field.z), 0.5f * (field.y + field.w));
    const struct {
        const char* Name;
        glm::vec3 Centre, Size;
    } slabs[] = {{"Left", {field.x - 0.5f * big, planeY, c.y}, {big, 0.0f, 4.0f * big}},
                 {"Right", {field.z + 0.5f * big, planeY, c.y}, {big, 0.0f, 4.0f * big}},
                 {"Far", {c.x, planeY, field.y - 0.5f * big}, {4.0f * big, 0.0f, big}},
                 {"Near", {c.x, planeY, field.w + 0.5f * big}, {4.0f * big, 0.0f, big}}};
    for (const auto& s : slabs) {
        const Engine::ObjectRef slab = bounds->GetTransform().Find(s.Name);
        auto box = slab ? slab->GetComponent<Engine::BoxCollider>() : Engine::Ref<Engine::BoxCollider>{};
        if (!box) continue;
        if (slab->GetTransform().Position() != s.Centre) slab->GetTransform().SetPosition(s.Centre);
        const glm::vec3 size(s.Size.x, box->Size.y, s.Size.z);
        if (box->Size != size) box->Size = size;
    }
}

namespace {

// The rods' box in plan view (x, z); false, and lo = hi = 0, with no rod.
bool RodBox(const Stage* stage, glm::vec2& lo, glm::vec2& hi) {
    bool any = false;
    if (stage)
        for (auto& r : stage->Rods) {
            if (!r) continue;
            const glm::vec3 p = r->GetTransform().Position();
            lo = any ? glm::min(lo, glm::vec2(p.x, p.z)) : glm::vec2(p.x, p.z);
            hi = any ? glm::max(hi, glm::vec2(p.x, p.z)) : glm::vec2(p.x, p.z);
            any = true;
        }
    return any;
}

}  // namespace

glm::vec4 StageCameraFramer::BoardOf(const Stage* stage, const Framing& framing) {
    glm::vec2 lo{0.0f}, hi{0.0f};
    RodBox(stage, lo, hi);
    const glm::vec2 rodLo = lo - glm::vec2(framing.Margin), rodHi = hi + glm::vec2(framing.Margin);
    glm::vec2 bLo = rodLo, bHi = rodHi;
    if (stage)
        for (auto& rope : stage->Ropes) {
            if (!rope || rope->Handles.size() < 2) continue;
            auto sim = rope->SimulatedRope();
            const float length = sim && sim->IsLoaded() ? sim->RestLength() : 0.0f;
            const RopeHandle* a = rope->Handles[0] ? rope->Handles[0]->GetComponent<RopeHandle>().Get() : nullptr;
            const RopeHandle* b = rope->Handles[1] ? rope->Handles[1]->GetComponent<RopeHandle>().Get() : nullptr;
            if (!a || !b || !a->Rod || !b->Rod || !(length > 0.0f) || !std::isfinite(length)) continue;
            const glm::vec3 pa = a->Rod->GetTransform().Position(), pb = b->Rod->GetTransform().Position();
            // Points a rope of that length can reach with its ends held at
            // the two rods: an ellipse with the rods as foci.
            const glm::vec2 fa(pa.x, pa.z), fb(pb.x, pb.z);
            const float c = 0.5f * glm::distance(fa, fb), semiMajor = std::max(0.5f * length, c);
            const float semiMinor = std::sqrt(std::max(0.0f, semiMajor * semiMajor - c * c));
            const glm::vec2 axis = c > 1e-5f ? (fb - fa) / (2.0f * c) : glm::vec2(1.0f, 0.0f);
            const glm::vec2 half(
                std::sqrt(semiMajor * semiMajor * axis.x * axis.x + semiMinor * semiMinor * axis.y * axis.y),
                std::sqrt(semiMajor * semiMajor * axis.y * axis.y + semiMinor * semiMinor * axis.x * axis.x));
            const glm::vec2 mid = 0.5f * (fa + fb);
            bLo = glm::min(bLo, mid - half);
            bHi = glm::max(bHi, mid + half);
        }
    bLo = glm::max(bLo, rodLo - glm::vec2(framing.RopeReach));
    bHi = glm::min(bHi, rodHi + glm::vec2(framing.RopeReach));
    return {bLo.x, bLo.y, bHi.x, bHi.y};
}

glm::vec4 StageCameraFramer::TableOf(const Stage* stage, const Framing& framing) {
    glm::vec4 table = BoardOf(stage, framing);
    if (!stage) return table;
    // A rope goes wherever the player takes its ends, not only where it starts: with its ends on
    // any two rods it lies in the ellipse round them, and each point of that ellipse is within
    // half the rope's length of one of the two. So the longest rope, doubled back onto an outer
    // rod, lies up to half its length past the rods' box, whichever rods it starts on.
    glm::vec2 lo{0.0f}, hi{0.0f};
    const bool any = RodBox(stage, lo, hi);
    float reach = 0.0f;
    for (auto& rope : stage->Ropes) {
        if (!rope) continue;
        auto sim = rope->SimulatedRope();
        const float length = sim && sim->IsLoaded() ? sim->RestLength() : 0.0f;
        if (length > 0.0f && std::isfinite(length)) reach = std::max(reach, 0.5f * length + sim->Radius);
    }
    if (!any) return table;
    return {std::min(table.x, lo.x - reach), std::min(table.y, lo.y - reach), std::max(table.z, hi.x + reach),
            std::max(table.w, hi.y + reach)};
}

StageCameraFramer::PlayRect StageCameraFramer::PlayRectOf(const Framing& framing) {
    const float W = float(std::max(1, Engine::Device::ScreenWidth())),
                H = float(std::max(1, Engine::Device::ScreenHeight()));
    const float dp = H / 640.0f;
    // In pixels (origin bottom left): between the HUD strip and the banner, inside the safe
    // area, with room kept clear of both.
    float safeTop = 0.0f, safeBottom = 0.0f, safeLeft = 0.0f, safeRight = 0.0f;
    const Engine::Device::Rect sa = Engine::Device::SafeArea();
    if (sa.Width > 0.0f && sa.Height > 0.0f) {
        safeBottom = std::max(0.0f, sa.Y);
        safeTop = std::max(0.0f, H - (sa.Y + sa.Height));
        safeLeft = std::max(0.0f, sa.X);
        safeRight = std::max(0.0f, W - (sa.X + sa.Width));
    }
    const float clear = framing.ClearDp * dp;
    PlayRect rect{{safeLeft + clear, safeBottom + framing.BannerDp * dp + clear},
                  {W - safeRight - clear, H - safeTop - framing.HudDp * dp - clear}};
    // Below the cards, never squeezed under a quarter of the screen.
    if (framing.CardsBottomPx >= 0.0f)
        rect.Hi.y = std::max(rect.Lo.y + 0.25f * H, std::min(rect.Hi.y, framing.CardsBottomPx - clear));
    return rect;
}

void StageCameraFramer::Frame(Engine::Camera& camera, const Stage* stage, const Framing& framing) {
    const glm::vec4 board = BoardOf(stage, framing);
    const float W = float(std::max(1, Engine::Device::ScreenWidth())),
                H = float(std::max(1, Engine::Device::ScreenHeight()));
    const PlayRect rect = PlayRectOf(framing);
    const glm::vec2 rectLo = rect.Lo, rectHi = rect.Hi;
    const glm::vec2 rectCentre = 0.5f * (rectLo + rectHi) / glm::vec2(W, H) * 2.0f - 1.0f;  // in NDC
    const glm::vec2 rectSize = glm::max(rectHi - rectLo, glm::vec2(1.0f)) / glm::vec2(W, H) * 2.0f;

    Engine::Transform& t = camera.GetTransform();
    t.SetLocalEulerAngles({framing.Pitch, 180.0f, 0.0f});
    const glm::vec3 target(0.5f * (board.x + board.z), 0.35f * framing.LiftHeight, 0.5f * (board.y + board.w));
    glm::vec3 corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] =
            glm::vec3((k & 1) ? board.z : board.x, (k & 2) ? framing.LiftHeight : 0.0f, (k & 4) ? board.w : board.y);

    // At distance d, slide the camera in its own plane until the board's
    // projected box is centred on the play rect (a few rounds: nearer points
    // move more than far ones), then see whether the box fits.
    glm::vec3 placed = target;
    auto place = [&](float d) {
        glm::vec2 shift(0.0f);
        glm::vec2 size(0.0f);
        for (int round = 0; round < 4; ++round) {
            placed = target - t.Forward() * d + t.Right() * shift.x + t.Up() * shift.y;
            t.SetPosition(placed);
            const glm::mat4 vp = camera.Projection() * camera.View();
            glm::vec2 lo(1e9f), hi(-1e9f);
            bool behind = false;
            for (const glm::vec3& c : corners) {
                const glm::vec4 p = vp * glm::vec4(c, 1.0f);
                if (p.w <= 1e-4f) {
                    behind = true;
                    break;
                }
                const glm::vec2 n(p.x / p.w, p.y / p.w);
                lo = glm::min(lo, n);
                hi = glm::max(hi, n);
            }
            if (behind) return false;
            size = hi - lo;
            const glm::vec2 off = 0.5f * (lo + hi) - rectCentre;
            // NDC to world at the target's depth: half the view's extent.
            const float vHalf = std::tan(glm::radians(camera.FieldOfView) * 0.5f) * d;
            shift += glm::vec2(off.x * vHalf * camera.Aspect(), off.y * vHalf);
        }
        placed = target - t.Forward() * d + t.Right() * shift.x + t.Up() * shift.y;
        t.SetPosition(placed);
        return size.x <= rectSize.x && size.y <= rectSize.y;
    };
    float nearD = 1.0f, farD = 200.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (nearD + farD);
        (place(mid) ? farD : nearD) = mid;
    }
    place(std::max(farD, framing.MinDistance));
}
