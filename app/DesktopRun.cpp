#include "app/DesktopRun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include "app/GameSession.h"
#include "app/Script.h"
#include "app/ScriptIO.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/desktop/Audio.h"
#include "platform/desktop/DynamicResolution.h"
#include "platform/desktop/Input.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Theme.h"
#include "platform/desktop/UiSnapshotAdapter.h"
#include "platform/desktop/Window.h"
#include "platform/engine/Coroutine.h"
#include "platform/local/HouseAds.h"
#include "player/Game.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "ui/GameScreen.h"
#include "ui/UIManager.h"

namespace App {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- sounds --------------------------------------------------------------

// The session decides what is heard; the window has the synthesised sounds.
Desktop::Sound ToSound(SoundCue cue) {
    switch (cue) {
        case SoundCue::Lift: return Desktop::Sound::Lift;
        case SoundCue::Land1: return Desktop::Sound::Land1;
        case SoundCue::Land2: return Desktop::Sound::Land2;
        case SoundCue::Land3: return Desktop::Sound::Land3;
        case SoundCue::Invalid: return Desktop::Sound::Invalid;
        case SoundCue::MatchRed: return Desktop::Sound::MatchRed;
        case SoundCue::MatchBlue: return Desktop::Sound::MatchBlue;
        case SoundCue::MatchYellow: return Desktop::Sound::MatchYellow;
        case SoundCue::Win: return Desktop::Sound::Win;
        case SoundCue::Button: return Desktop::Sound::Button;
        case SoundCue::ButtonRelease: return Desktop::Sound::ButtonRelease;
        case SoundCue::Tick: return Desktop::Sound::Tick;
        case SoundCue::Reward: return Desktop::Sound::Reward;
    }
    return Desktop::Sound::Button;
}

// ---- the house ad stand-in, drawn -----------------------------------------

// Draws what the local ad stand-in shows (a full-screen card with its
// countdown or close button, the banner strip at the bottom) over the game's
// UI, and knows where its close button is.
class AdOverlay {
public:
    void Build(const Local::HouseAdView& v, glm::vec2 screen, float dp, int theme, Desktop::UiDrawList& ui) {
        using namespace Desktop;
        m_close = glm::vec4(0.0f);
        m_bannerHeight = 0.0f;
        const float W = screen.x, H = screen.y;
        const ThemePalette& other = Theme(theme + 2);
        if (!v.BannerNetwork.empty()) {
            m_bannerHeight = std::round(50 * dp);
            UiBox strip;
            strip.Rect = {0, 0, W, m_bannerHeight};
            strip.Fill = Hex(0xF4F4F4, 1.0f);
            ui.Add(strip);
            UiBox rule;
            rule.Rect = {0, m_bannerHeight - std::max(1.0f, std::round(dp)), W, std::max(1.0f, std::round(dp))};
            rule.Fill = Hex(0xD0D0D8, 1.0f);
            ui.Add(rule);
            UiBox thumb;
            thumb.Rect = {12 * dp, 7 * dp, 36 * dp, 36 * dp};
            thumb.Radii = glm::vec4(8 * dp);
            thumb.Fill = Hex(other.SkyTop, 1.0f);
            ui.Add(thumb);
            UiBox rope;
            rope.Rect = {18 * dp, 22 * dp, 24 * dp, 6 * dp};
            rope.Radii = glm::vec4(3 * dp);
            rope.Fill = Hex(RopeColorHex(0), 1.0f);
            ui.Add(rope);
            UiText line;
            line.Text = "New knots every day";
            line.Rect = {60 * dp, 0, W - 110 * dp, m_bannerHeight};
            line.Align = TextAlign::Left;
            line.Px = std::round(16 * dp);
            line.Color = Hex(InkHex, 1.0f);
            ui.Add(line);
            UiText tag;
            tag.Text = "Ad";
            tag.Rect = {W - 44 * dp, 0, 32 * dp, m_bannerHeight};
            tag.Px = std::round(14 * dp);
            tag.Bold = true;
            tag.Color = Hex(0x6A6A78, 1.0f);
            ui.Add(tag);
        }
        if (v.Card == Local::HouseAdCard::None) return;

        UiBox backdrop;
        backdrop.Rect = {0, 0, W, H};
        backdrop.Fill = glm::vec4(Hex(0x0C0E14), 0.8f);
        ui.Add(backdrop);

        // The creative: a still of another environment with a call to play.
        const float cw = std::min(320 * dp, W - 32 * dp), ch = std::min(480 * dp, H - 120 * dp);
        const glm::vec2 c0{std::round((W - cw) * 0.5f), std::round((H - ch) * 0.5f)};
        UiBox card;
        card.Rect = {c0.x, c0.y, cw, ch};
        card.Radii = glm::vec4(24 * dp);
        card.Fill = Hex(0xFFFFFF, 1.0f);
        card.ShadowOffset = 4 * dp;
        card.ShadowBlur = 16 * dp;
        card.ShadowAlpha = 0.3f;
        ui.Add(card);
        const float art = ch * 0.55f;
        UiBox sky;
        sky.Rect = {c0.x, c0.y + ch - art, cw, art};
        sky.Radii = glm::vec4(0, 0, 24 * dp, 24 * dp);
        sky.Fill = Hex(other.SkyTop, 1.0f);
        ui.Add(sky);
        UiBox board;
        board.Rect = {c0.x + 24 * dp, c0.y + ch - art + 18 * dp, cw - 48 * dp, art - 70 * dp};
        board.Radii = glm::vec4(14 * dp);
        board.Fill = Hex(other.Ground, 1.0f);
        board.ShadowOffset = 2 * dp;
        board.ShadowBlur = 6 * dp;
        board.ShadowAlpha = 0.2f;
        ui.Add(board);
        for (int i = 0; i < 3; ++i) {
            // Three ropes across the board and the rods' tops at their ends.
            UiBox rope;
            const float y = board.Rect.y + board.Rect.w * (0.25f + 0.25f * float(i));
            rope.Rect = {board.Rect.x + 30 * dp, y - 5 * dp, board.Rect.z - 60 * dp, 10 * dp};
            rope.Radii = glm::vec4(5 * dp);
            rope.Fill = Hex(RopeColorHex(i), 1.0f);
            rope.Border = Hex(OutlineHex, 1.0f);
            rope.BorderWidth = 1.5f * dp;
            ui.Add(rope);
            for (int e = 0; e < 2; ++e) {
                UiBox rod;
                rod.Rect = {e ? board.Rect.x + board.Rect.z - 40 * dp : board.Rect.x + 20 * dp, y - 10 * dp, 20 * dp,
                            20 * dp};
                rod.Radii = glm::vec4(10 * dp);
                rod.Fill = Hex(RopeColorHex(i), 1.0f);
                rod.Border = Hex(InkHex, 1.0f);
                rod.BorderWidth = 2 * dp;
                ui.Add(rod);
            }
        }
        UiText title;
        title.Text = "Knotwork";
        title.Rect = {c0.x, c0.y + ch - art - 64 * dp, cw, 56 * dp};
        title.Px = std::round(30 * dp);
        title.Bold = true;
        title.Color = Hex(InkHex, 1.0f);
        ui.Add(title);
        UiText body;
        body.Text = v.Card == Local::HouseAdCard::Rewarded ? "Watch to the end for your reward"
                                                           : "Untangle the ropes, one rod at a time";
        body.Rect = {c0.x + 12 * dp, title.Rect.y - 34 * dp, cw - 24 * dp, 30 * dp};
        body.Px = std::round(15 * dp);
        body.Color = Hex(0x4A4E5C, 1.0f);
        ui.Add(body);

        const float bw = std::min(240 * dp, cw - 48 * dp);
        if (v.Card == Local::HouseAdCard::Rewarded) {
            // Progress to the reward, then the reward itself.
            const float total = std::max(0.001f, float(m_rewardTotal));
            if (v.SecondsLeft > m_rewardTotal) m_rewardTotal = v.SecondsLeft;
            const float done = v.RewardEarned ? 1.0f : std::clamp(1.0f - float(v.SecondsLeft) / total, 0.0f, 1.0f);
            UiBox track;
            track.Rect = {c0.x + (cw - bw) * 0.5f, c0.y + 92 * dp, bw, 14 * dp};
            track.Radii = glm::vec4(7 * dp);
            track.Fill = Hex(0xE3E3E8, 1.0f);
            ui.Add(track);
            if (done > 0.0f) {
                UiBox fill = track;
                fill.Rect.z = std::max(14 * dp, bw * done);
                fill.Fill = Hex(Theme(theme).Accent, 1.0f);
                ui.Add(fill);
            }
            UiText label;
            label.Text = v.RewardEarned ? "Reward granted \u2713"
                                        : "Reward in " + std::to_string(int(std::ceil(v.SecondsLeft))) + " s";
            label.Rect = {c0.x, c0.y + 40 * dp, cw, 40 * dp};
            label.Px = std::round(19 * dp);
            label.Bold = v.RewardEarned;
            label.Color = Hex(InkHex, 1.0f);
            ui.Add(label);
        } else {
            m_rewardTotal = 0.0;
            UiBox cta;
            cta.Rect = {c0.x + (cw - bw) * 0.5f, c0.y + 28 * dp, bw, 56 * dp};
            cta.Radii = glm::vec4(28 * dp);
            cta.Fill = Hex(Theme(theme).Accent, 1.0f);
            cta.ShadowOffset = 3 * dp;
            cta.ShadowBlur = 6 * dp;
            cta.ShadowAlpha = 0.22f;
            ui.Add(cta);
            UiText label;
            label.Text = "Play now";
            label.Rect = cta.Rect;
            label.Px = std::round(20 * dp);
            label.Bold = true;
            label.Color = glm::vec4(1.0f);
            ui.Add(label);
        }

        UiBox tag;
        tag.Rect = {c0.x + 14 * dp, c0.y + ch - 34 * dp, 34 * dp, 20 * dp};
        tag.Radii = glm::vec4(10 * dp);
        tag.Fill = glm::vec4(Hex(0x0C0E14), 0.7f);
        ui.Add(tag);
        UiText tagText;
        tagText.Text = "Ad";
        tagText.Rect = tag.Rect;
        tagText.Px = std::round(14 * dp);
        tagText.Bold = true;
        tagText.Color = glm::vec4(1.0f);
        ui.Add(tagText);

        // Countdown ring, then the close button in the same corner.
        const glm::vec2 corner{c0.x + cw - 14 * dp, c0.y + ch - 14 * dp};
        if (v.CloseButton) {
            const float s = 48 * dp;
            UiBox close;
            close.Rect = {corner.x - s, corner.y - s, s, s};
            close.Radii = glm::vec4(s * 0.5f);
            close.Fill = glm::vec4(1.0f, 1.0f, 1.0f, 0.95f);
            close.Border = Hex(InkHex, 1.0f);
            close.BorderWidth = 2 * dp;
            close.Icon = UiIcon::Close;
            close.IconSize = 0.5f;
            close.ShadowOffset = 2 * dp;
            close.ShadowBlur = 4 * dp;
            close.ShadowAlpha = 0.25f;
            ui.Add(close);
            m_close = close.Rect;
        } else {
            const float s = 36 * dp;
            if (v.SecondsLeft > m_interTotal || m_interTotal <= 0.0) m_interTotal = v.SecondsLeft;
            UiBox disc;
            disc.Rect = {corner.x - s, corner.y - s, s, s};
            disc.Radii = glm::vec4(s * 0.5f);
            disc.Fill = glm::vec4(Hex(0x0C0E14), 0.6f);
            ui.Add(disc);
            UiBox ring = disc;
            ring.Fill = glm::vec4(0.0f);
            ring.Radii = glm::vec4(0.0f);
            ring.Border = glm::vec4(1.0f);
            ring.Icon = UiIcon::CountdownArc;
            ring.IconParam = float(std::clamp(v.SecondsLeft / std::max(0.001, m_interTotal), 0.0, 1.0));
            ring.IconSize = 1.0f;
            ui.Add(ring);
            UiText digit;
            digit.Text = std::to_string(std::max(1, int(std::ceil(v.SecondsLeft))));
            digit.Rect = disc.Rect;
            digit.Px = std::round(16 * dp);
            digit.Bold = true;
            digit.Color = glm::vec4(1.0f);
            ui.Add(digit);
        }
        if (v.CloseButton) m_interTotal = 0.0;
    }

    // The close button's tap target (at least 48 dp), when one is shown.
    bool CloseHit(glm::vec2 p) const {
        if (m_close.z <= 0.0f) return false;
        return p.x >= m_close.x && p.x <= m_close.x + m_close.z && p.y >= m_close.y && p.y <= m_close.y + m_close.w;
    }
    glm::vec4 CloseRect() const { return m_close; }
    float BannerHeight() const { return m_bannerHeight; }

private:
    glm::vec4 m_close{0.0f};
    float m_bannerHeight = 0.0f;
    double m_rewardTotal = 0.0;
    double m_interTotal = 0.0;
};

// ---- play aids drawn over the board --------------------------------------------

// The hint: a dotted arrow from rod to rod with an arrowhead, fading with the hint (a re-seat,
// lifting a handle and setting it back on its own rod, is a ring of dots round the rod). The
// dots are UI boxes, so the arrow is drawn over the ropes by the UI pass like the HUD.
void AddHintArrow(const GameSession& session, float dp, Desktop::UiDrawList& ui) {
    const HintAdvisor* hints = HintAdvisor::Instance.Get();
    const HintAdvisor::Hint* shown = session.ShownHint();
    if (!hints || !shown) return;
    const auto from = session.RodScreenPoint(shown->From);
    const auto to = session.RodScreenPoint(shown->To);
    if (!from || !to) return;
    const float alpha = hints->ShownAlpha();
    auto dot = [&](glm::vec2 p, float r) {
        Desktop::UiBox b;
        b.Rect = {p.x - r, p.y - r, 2.0f * r, 2.0f * r};
        b.Radii = glm::vec4(r);
        b.Fill = {1.0f, 0.84f, 0.25f, alpha};
        b.Border = {0.12f, 0.13f, 0.19f, alpha};
        b.BorderWidth = 1.5f * dp;
        ui.Add(b);
    };
    const float r = 4.5f * dp;
    if (shown->From == shown->To) {
        for (int k = 0; k < 12; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / 12.0f;
            dot(*from + 26.0f * dp * glm::vec2(std::cos(a), std::sin(a)), r);
        }
        return;
    }
    const glm::vec2 d = *to - *from;
    const float len = glm::length(d);
    if (len < 60.0f * dp) return;
    const glm::vec2 u = d / len;
    const float start = 22.0f * dp, end = len - 22.0f * dp, gap = 14.0f * dp;
    for (float t = start; t <= end; t += gap) dot(*from + u * t, r);
    const glm::vec2 tip = *from + u * end;
    for (float side : {-1.0f, 1.0f}) {
        const float c = std::cos(0.6f), sn = side * std::sin(0.6f);
        const glm::vec2 back{-(u.x * c - u.y * sn), -(u.x * sn + u.y * c)};
        for (int k = 1; k <= 3; ++k) dot(tip + back * (gap * static_cast<float>(k)), r);
    }
}

// The rod the keys have selected: a ring round its top, where its handles stack.
void AddSelectedRod(const GameSession& session, float dp, Desktop::UiDrawList& ui) {
    const int rod = session.ShownSelectedRod();
    if (rod < 0) return;
    const auto p = session.RodScreenPoint(rod);
    if (!p) return;
    const float r = 34.0f * dp;
    Desktop::UiBox b;
    b.Rect = {p->x - r, p->y - r, 2.0f * r, 2.0f * r};
    b.Radii = glm::vec4(r);
    b.Fill = {1.0f, 1.0f, 1.0f, 0.0f};
    b.Border = {1.0f, 0.84f, 0.25f, 1.0f};
    b.BorderWidth = 3.0f * dp;
    ui.Add(b);
}

// ---- where things are, for the screenshot checks ----------------------------

nlohmann::json Rect(const glm::vec4& r) { return nlohmann::json::array({r.x, r.y, r.z, r.w}); }

nlohmann::json Sidecar(const Engine::UISnapshot& ui, glm::ivec2 size, float dp, int theme, const AdOverlay& ads,
                       const Local::HouseAdView& view) {
    nlohmann::json j;
    j["size"] = {size.x, size.y};
    j["pixelsPerDp"] = dp;
    j["theme"] = theme + 1;
    j["origin"] = "bottom-left";
    nlohmann::json rods = nlohmann::json::array(), ropes = nlohmann::json::array(), handles = nlohmann::json::array();
    auto cam = Engine::Camera::Main();
    auto project = [&](glm::vec3 p) {
        const glm::vec3 s = cam->WorldToScreenPoint(p);
        return nlohmann::json::array({std::round(s.x * 10.0f) / 10.0f, std::round(s.y * 10.0f) / 10.0f});
    };
    auto gp = GamePlay::Instance;
    if (cam && gp && gp->Stage) {
        for (const auto& rod : gp->Stage->Rods) {
            if (!rod) continue;
            rods.push_back({{"base", project(rod->GetTransform().Position())},
                            {"highlight", rod->IsHighlighted()},
                            {"hoverFull", rod->IsHoveredFull()}});
            for (const auto& h : rod->Handles())
                if (h)
                    handles.push_back({{"rope", h->Rope ? h->Rope->RopeIndex : 0},
                                       {"at", project(h->GetTransform().Position())},
                                       {"up", h->IsUp}});
        }
        std::vector<RopeSim::TubeFrame> frames;
        for (const auto& rope : gp->Stage->Ropes) {
            if (!rope) continue;
            nlohmann::json points = nlohmann::json::array();
            float radiusPx = 0.0f;
            auto actor = rope->SimulatedRope();
            if (actor && actor->IsLoaded() && rope->Object().ActiveInHierarchy()) {
                actor->BuildRenderData(1, frames);
                for (const auto& f : frames) points.push_back(project(f.Position));
                if (!frames.empty()) {
                    const glm::vec3 mid = frames[frames.size() / 2].Position;
                    const glm::vec3 a = cam->WorldToScreenPoint(mid),
                                    b = cam->WorldToScreenPoint(mid + glm::vec3(actor->Radius, 0, 0));
                    radiusPx = glm::length(glm::vec2(b - a));
                }
            }
            ropes.push_back({{"index", rope->RopeIndex},
                             {"color", Knotwork::RopeColorName(rope->RopeColor)},
                             {"matched", rope->IsMatched},
                             {"radiusPx", std::round(radiusPx * 10.0f) / 10.0f},
                             {"points", points}});
        }
    }
    j["rods"] = rods;
    j["handles"] = handles;
    j["ropes"] = ropes;
    nlohmann::json texts = nlohmann::json::array();
    for (const auto& it : ui.Items)
        if (it.Kind == Engine::UIGraphicKind::Text && !it.Text.empty() && it.Alpha > 0.0f)
            texts.push_back({{"name", it.Name},
                             {"text", it.Text},
                             {"rect", Rect({it.Rect.X, it.Rect.Y, it.Rect.Width, it.Rect.Height})}});
    j["texts"] = texts;
    const char* card = view.Card == Local::HouseAdCard::Interstitial ? "interstitial"
                       : view.Card == Local::HouseAdCard::Rewarded   ? "rewarded"
                                                                     : "none";
    j["ad"] = {{"card", card}, {"close", Rect(ads.CloseRect())}, {"banner", ads.BannerHeight()}};
    return j;
}

// The window's frame loop as a coroutine: its body plays one frame and
// suspends, and the platform resumes it when the next frame is due. On the
// desktop that is a plain loop; in a browser page, which must not block, the
// browser's animation frames resume it, so every local lives on in the
// coroutine's frame between them.
class FrameLoop {
public:
    struct promise_type {
        int Result = ExitOk;
        std::exception_ptr Failure;
        FrameLoop get_return_object() { return FrameLoop(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int status) noexcept { Result = status; }
        void unhandled_exception() noexcept { Failure = std::current_exception(); }
    };
    using NextFrame = std::suspend_always;

    FrameLoop(FrameLoop&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    FrameLoop& operator=(FrameLoop&&) = delete;
    ~FrameLoop() {
        if (m_handle) m_handle.destroy();
    }
    bool Done() const { return m_handle.done(); }
    void Resume() { m_handle.resume(); }
    // The exit status; a failure inside the loop is thrown again here.
    int Result() const {
        if (m_handle.promise().Failure) std::rethrow_exception(m_handle.promise().Failure);
        return m_handle.promise().Result;
    }

private:
    explicit FrameLoop(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    std::coroutine_handle<promise_type> m_handle;
};

double ResidentMb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    return 0.0;
}

}  // namespace

std::string DesktopUsage() {
    return "window only: [--tier lean|full|gpu] [--scene-scale 0.5..1] [--stats] [--sidecar FILE]\n"
           "  keys: Escape pause / close, R restart the level, F11 full screen, F12 screenshot, Ctrl+Q quit\n";
}

std::string TakeDesktopOptions(std::vector<std::string>& args, DesktopOptions& out) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        const size_t eq = a.find('=');
        const std::string key = a.rfind("--", 0) == 0 && eq != std::string::npos ? a.substr(0, eq) : a;
        auto take = [&](std::string& v) {
            if (eq != std::string::npos && key != a) {
                v = a.substr(eq + 1);
                return true;
            }
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        if (key == "--tier") {
            if (!take(value)) return "--tier needs a value: lean, full or gpu";
            if (value != "lean" && value != "full" && value != "gpu")
                return "--tier wants lean, full or gpu, not '" + value + "'";
            out.Tier = value;
        } else if (key == "--scene-scale") {
            if (!take(value)) return "--scene-scale needs a value from 0.5 to 1";
            char* end = nullptr;
            const float v = std::strtof(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(v >= 0.5f && v <= 1.0f))
                return "--scene-scale wants a number from 0.5 to 1, not '" + value + "'";
            out.SceneScale = v;
        } else if (key == "--stats") {
            out.Stats = true;
        } else if (key == "--sidecar") {
            if (!take(value) || value.empty()) return "--sidecar needs a file name";
            out.Sidecar = value;
        } else {
            if (key == "--screen") out.ExplicitScreen = true;
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return {};
}

namespace {

// Takes its arguments by value: in a page they outlive the caller.
FrameLoop DesktopLoop(const Options opts, const DesktopOptions desk, const Platform where) {
    LoadedScript script;
    TraceWriter trace;
    if (auto stop = PrepareScriptRun(opts.Script, opts.Trace, "knotwork-desktop", script, trace)) co_return *stop;
    const std::string& scriptName = script.Name();

    // A batch run (screenshot or a frame count) ends by itself and runs on
    // fixed frames; otherwise a person plays until they quit.
    const bool batch = opts.Screenshot.has_value() || opts.Frames.has_value();
    Desktop::WindowOptions wo;
    wo.Width = opts.ScreenWidth;
    wo.Height = opts.ScreenHeight;
    wo.ExplicitSize = desk.ExplicitScreen;
    wo.VSync = !batch;
    std::string error;
    auto window = Desktop::Window::Create(wo, error);
    if (!window) {
        std::fprintf(stderr,
                     "knotwork-desktop: %s; without a display run knotwork --headless --script FILE --trace -\n",
                     error.c_str());
        co_return ExitFailure;
    }
    glm::ivec2 drawable = window->DrawableSize();
    // Picking, the UI layout and the camera framing all use the drawable's
    // pixels, so the game is told that size rather than the window's.
    Engine::Device::SetScreenSize(drawable.x, drawable.y);

    Desktop::Renderer renderer;
    if (!renderer.Init(error)) {
        std::fprintf(stderr, "knotwork-desktop: %s\n", error.c_str());
        co_return ExitFailure;
    }
    renderer.SetViewport(drawable);
    renderer.Options.PixelsPerDp = window->PixelsPerDp();
    renderer.Options.Deterministic = batch;
    const bool tierFixed = !desk.Tier.empty() || batch;
    // The scene's resolution follows the frame time, except in a screenshot
    // (its pixels must not depend on how busy the machine was).
    Desktop::DynamicResolution sceneScale;
    if (desk.SceneScale > 0.0f || opts.Screenshot) sceneScale.Fix(desk.SceneScale > 0.0f ? desk.SceneScale : 1.0f);
    std::vector<float> scales;
    // Where each drawn frame's time went: game step, gathering the view,
    // issuing the draw, swap (where a software renderer does its work).
    std::vector<std::array<double, 4>> parts;
    renderer.Options.Tier = desk.Tier == "lean"  ? Desktop::QualityTier::Lean
                            : desk.Tier == "gpu" ? Desktop::QualityTier::Gpu
                                                 : Desktop::QualityTier::Full;

    // Opened before the session so that what the sound device says stays
    // out of the trace: the window's trace is the headless game's.
    Desktop::Audio audio;
    if (!batch) audio.Open();

    GameSession session(opts, where);
    if (auto err = session.Start()) {
        std::fprintf(stderr, "knotwork-desktop: %s\n", err->Message.c_str());
        co_return err->ExitStatus;
    }
    // The session's world: a new one after the hall's daily button started the game over.
    auto world = [&session]() -> Engine::World& { return session.World(); };
    auto houseAds = [&session] { return session.Services().HouseAds.get(); };
    bool scriptDone = !opts.Script;
    // Cards close by themselves only where nobody is there to press close.
    if (houseAds()) houseAds()->AutoClose = batch || !scriptDone;

    AdOverlay adOverlay;
    Desktop::UiDrawList uiList;

    // ---- input ----
    Desktop::Input input;
    bool quit = false;
    bool forwarded = false;  // the game saw the press of the pointer now down
    auto cardShown = [&] { return session.AdCardShown(); };
    input.Callbacks.OnQuit = [&] { quit = true; };
    input.Callbacks.OnPointer = [&](const Desktop::PointerEvent& e) {
        if (!scriptDone) return;  // a script has the pointer until it ends
        const bool ending = e.Phase == Desktop::PointerPhase::Release || e.Phase == Desktop::PointerPhase::Cancel;
        if (cardShown()) {
            // The card covers the game: only its close button listens. A
            // press the game saw before the card came still gets its end.
            if (e.Phase == Desktop::PointerPhase::Press && adOverlay.CloseHit(e.Position)) session.CloseAdCard();
            if (forwarded && ending) {
                Engine::EventSystem::QueueRelease(world(), e.Position);
                forwarded = false;
            }
            return;
        }
        switch (e.Phase) {
            case Desktop::PointerPhase::Press:
                Engine::EventSystem::QueuePress(world(), e.Position);
                forwarded = true;
                break;
            case Desktop::PointerPhase::Move:
                if (forwarded) Engine::EventSystem::QueueMove(world(), e.Position);
                break;
            case Desktop::PointerPhase::Release:
            case Desktop::PointerPhase::Cancel:
                if (forwarded) Engine::EventSystem::QueueRelease(world(), e.Position);
                forwarded = false;
                break;
        }
    };
    // What a key does is the session's rule; a script has the keys until it
    // ends, and a batch run (nobody at the window) ignores focus.
    input.Callbacks.OnEscape = [&] {
        if (scriptDone) session.PressKey(GameSession::Key::Escape);
    };
    input.Callbacks.OnPlayKey = [&](const char* name) {
        if (!scriptDone) return;
        if (auto k = GameSession::KeyFromName(name)) session.PressKey(*k);
    };
    input.Callbacks.OnReset = [&] {
        if (scriptDone) session.PressKey(GameSession::Key::Reset);
    };
    input.Callbacks.OnFocusLost = [&] {
        if (scriptDone && !batch) session.SetFocus(false);
    };
    input.Callbacks.OnFocusGained = [&] {
        if (scriptDone && !batch) session.SetFocus(true);
    };
    bool screenshotAsked = false;
    input.Callbacks.OnScreenshot = [&] { screenshotAsked = true; };
    input.Callbacks.OnResize = [&](glm::ivec2 d) {
        drawable = d;
        Engine::Device::SetScreenSize(d.x, d.y);
        renderer.SetViewport(d);
        renderer.Options.PixelsPerDp = window->PixelsPerDp();
    };

    // ---- the frame loop ----
    long pendingFrames = 0;
    uint64_t lastDumpFrame = UINT64_MAX;
    int tailFrames = batch ? std::max(1, opts.Frames.value_or(3)) : -1;
    bool idle = false;
    bool firstDrawn = false;
    double firstFrameMs = 0.0;
    std::vector<double> frameMs, tierMs;
    int hintFrames = 0;
    double hintLongestMs = 0.0;
    auto lastFrame = Clock::now();
    int exitStatus = ExitOk;

    auto finishScript = [&] {
        scriptDone = true;
        if (trace.Enabled() && lastDumpFrame != world().FrameCount()) trace.Write(session.TraceLine());
        if (session.QuitRequested()) quit = true;
        // From here a person plays: cards wait for their close button.
        if (!batch && houseAds()) houseAds()->AutoClose = false;
    };

    while (!quit) {
        const auto frameStart = Clock::now();
        window->PumpEvents(input, idle ? 0.25 : 0.0);
        if (quit) break;

        // A person's game works hints out beside its frames (on a worker, or in the browser in
        // slices within them); a script's (and a batch run's) waits for them inside its frame, so
        // its trace is the headless game's.
        if (HintAdvisor* hints = HintAdvisor::Instance.Get()) hints->SetInBackground(scriptDone && !batch);
        bool lastOfRun = false;
        if (!scriptDone) {
            // Play script commands until one has advanced a frame.
            const uint64_t before = world().FrameCount();
            while (!scriptDone && world().FrameCount() == before) {
                if (pendingFrames > 0) {
                    session.Step();
                    --pendingFrames;
                    break;
                }
                const std::optional<ScriptCommand> next = script.Next();
                if (!next) {
                    if (!script.Error().empty()) {
                        std::fprintf(stderr, "knotwork-desktop: %s\n", script.Error().c_str());
                        if (trace.Enabled()) trace.Write(session.TraceLine());
                        co_return ExitUsage;
                    }
                    finishScript();
                    break;
                }
                const ScriptCommand& c = *next;
                if (c.Op == ScriptOp::Dump) {
                    trace.Write(session.TraceLine());
                    lastDumpFrame = world().FrameCount();
                } else if (c.Op == ScriptOp::Frames) {
                    pendingFrames = long(c.A);
                } else if (c.Op == ScriptOp::Seconds) {
                    pendingFrames = long(std::ceil(c.A / GameSession::FrameSeconds - 1e-9));
                } else {
                    const std::string problem = session.Execute(c);
                    if (!problem.empty()) {
                        std::fprintf(stderr, "knotwork-desktop: %s:%d: %s\n", scriptName.c_str(), c.Line,
                                     problem.c_str());
                        if (trace.Enabled()) trace.Write(session.TraceLine());
                        co_return ExitUsage;
                    }
                    if (session.QuitRequested()) finishScript();
                }
            }
            if (quit) break;
        } else if (batch) {
            if (tailFrames <= 0) break;
            session.Step();
            lastOfRun = --tailFrames == 0;
        } else {
            // Real time, with a long stall (a dragged window, a debugger)
            // counted as half a second so nothing jumps across the board.
            const double dt = std::clamp(std::chrono::duration<double>(frameStart - lastFrame).count(), 0.0, 0.5);
            session.Step(dt);
        }
        lastFrame = frameStart;
        const auto viewStart = Clock::now();

        // ---- view ----
        const Engine::UISnapshot snapshot = Engine::UI::Snapshot(world());
        const float dp = renderer.Options.PixelsPerDp;
        Desktop::UiStyle style;
        style.PixelsPerDp = dp;
        style.MeasureText = [&renderer](const std::string& t, float px, bool bold) {
            return renderer.MeasureText(t, px, bold);
        };
        Desktop::BuildUiDrawList(snapshot, style, uiList);
        // A game started over has new stand-ins: they close cards as the old ones did.
        if (Local::HouseAds* h = houseAds()) h->AutoClose = batch || !scriptDone;
        const Local::HouseAdView adView = houseAds() ? houseAds()->View() : Local::HouseAdView{};
        AddSelectedRod(session, dp, uiList);
        AddHintArrow(session, dp, uiList);
        adOverlay.Build(adView, glm::vec2(drawable), dp, renderer.Stats().Theme, uiList);

        audio.SetMuted(!GGame::Game::User().SoundEnable.Value());
        for (SoundCue cue : session.TakeSounds()) audio.Play(ToSound(cue));

        // The scene shows only between the HUD strip and the banner, which
        // are opaque: drawing under them would be wasted work.
        {
            float top = float(drawable.y);
            for (const auto& it : snapshot.Items)
                if (it.Name == "HUDBar" && it.Alpha > 0.0f) top = std::min(top, it.Rect.Y);
            renderer.Options.SceneBand = glm::vec2(adOverlay.BannerHeight(), top);
        }
        renderer.Options.SceneScale = sceneScale.Scale();
        const bool changed = renderer.Prepare(world(), uiList);
        const bool hintShown =
            HintAdvisor::Instance && (HintAdvisor::Instance->Shown() || HintAdvisor::Instance->Working());
        const bool active =
            input.TakeActivity() || changed || renderer.Animating() || !firstDrawn || screenshotAsked || hintShown;
        // A batch run draws its last frames (all of them with --stats); a
        // watched script draws every frame; a person's game when it changes.
        const bool draw = batch ? (scriptDone || desk.Stats) : (active || !scriptDone);
        if (draw) {
            const auto renderStart = Clock::now();
            renderer.Render();
            const auto swapStart = Clock::now();
            if (lastOfRun && opts.Screenshot) {
                std::vector<uint8_t> px;
                glm::ivec2 size;
                if (!renderer.ReadPixels(px, size) || !Desktop::WritePng(*opts.Screenshot, size.x, size.y, px, error)) {
                    std::fprintf(stderr, "knotwork-desktop: %s\n",
                                 error.empty() ? "cannot read the frame back" : error.c_str());
                    co_return ExitFailure;
                }
                if (desk.Sidecar) {
                    std::ofstream side(*desk.Sidecar, std::ios::binary | std::ios::trunc);
                    side << Sidecar(snapshot, size, dp, renderer.Stats().Theme, adOverlay, adView).dump(1) << '\n';
                    if (!side) {
                        std::fprintf(stderr, "knotwork-desktop: cannot write the sidecar %s\n", desk.Sidecar->c_str());
                        co_return ExitFailure;
                    }
                }
            }
            if (screenshotAsked) {
                // F12: the picture as it is now, into the player's data folder.
                screenshotAsked = false;
                std::vector<uint8_t> px;
                glm::ivec2 size;
                const auto when = std::chrono::system_clock::now().time_since_epoch();
                const std::filesystem::path dir =
                    where.DataDir.empty() ? std::filesystem::temp_directory_path() : where.DataDir;
                const std::string file =
                    (dir / ("knotwork-" +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(when).count()) + ".png"))
                        .string();
                std::string problem;
                if (renderer.ReadPixels(px, size) && Desktop::WritePng(file, size.x, size.y, px, problem))
                    std::fprintf(stderr, "[info] screenshot %s\n", file.c_str());
                else
                    std::fprintf(stderr, "[warning] no screenshot: %s\n",
                                 problem.empty() ? "cannot read the frame back" : problem.c_str());
            }
            window->Swap();
            const auto frameEnd = Clock::now();
            const double ms = Ms(frameEnd - frameStart);
            sceneScale.AddFrame(ms);
            parts.push_back({Ms(viewStart - frameStart), Ms(renderStart - viewStart), Ms(swapStart - renderStart),
                             Ms(frameEnd - swapStart)});
            scales.push_back(renderer.Stats().SceneScale);
            if (!firstDrawn) {
                firstDrawn = true;
                firstFrameMs = Ms(frameEnd - desk.ProcessStart);
#if defined(__EMSCRIPTEN__)
                // The page takes its loading screen down and times the start.
                EM_ASM({
                    if (Module.onFirstFrame) Module.onFirstFrame();
                });
#endif
            } else {
                frameMs.push_back(ms);
            }
            // The quality tier is chosen once, from the first level's frames.
            if (!tierFixed && tierMs.size() < 60) {
                tierMs.push_back(ms);
                if (tierMs.size() == 60) {
                    std::vector<double> sorted = tierMs;
                    std::sort(sorted.begin(), sorted.end());
                    renderer.Options.Tier = Desktop::ChooseTier(window->IsSoftwareRenderer(), sorted[30]);
                    // On stderr, not the game's log: the trace stays the game's own.
                    std::fprintf(stderr, "[info] quality tier %s (median frame %.1f ms)\n",
                                 Desktop::QualityTierName(renderer.Options.Tier), sorted[30]);
                }
            }
        }
        // A hint worked out beside a person's frames: when it came and the longest frame meanwhile,
        // on stderr (the trace stays the game's own), for whoever watches the game's pace.
        if (const HintAdvisor* hints = HintAdvisor::Instance.Get(); hints && scriptDone && !batch) {
            const bool working = hints->Working();
            if (working || hintFrames > 0) {
                hintLongestMs = std::max(hintLongestMs, Ms(Clock::now() - frameStart));
                ++hintFrames;
            }
            if (!working && hintFrames > 0) {
                if (hints->LastMiss().empty() && hints->Shown())
                    std::fprintf(stderr, "[info] hint %s shown after %d frames (longest %.1f ms)\n",
                                 hints->Shown()->Text().c_str(), hintFrames, hintLongestMs);
                else
                    std::fprintf(stderr, "[info] no hint after %d frames (longest %.1f ms): %s\n", hintFrames,
                                 hintLongestMs, hints->LastMiss().c_str());
                hintFrames = 0;
                hintLongestMs = 0.0;
            }
        }
        idle = scriptDone && !batch && !active;
        // A watched script plays at 60 frames a second even where the swap
        // does not wait for the display.
        // So does a person's game where the swap does not wait (no vsync, as
        // under Xvfb): a frame a display refresh, not as many as the CPU can.
#if !defined(__EMSCRIPTEN__)
        if (!batch && (!scriptDone || !window->VSyncActive()))
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
#endif
        // One frame done: the platform says when the next one comes.
        co_await FrameLoop::NextFrame{};
    }

    if (desk.Stats) {
        std::vector<double> t = frameMs;
        if (t.size() > 20) t.erase(t.begin(), t.begin() + 20);  // warm-up
        std::sort(t.begin(), t.end());
        const auto& s = renderer.Stats();
        std::fprintf(stderr, "renderer %s\n", window->RendererName().c_str());
        std::fprintf(stderr, "drawable %dx%d\n", drawable.x, drawable.y);
        std::fprintf(stderr, "tier %s\n", Desktop::QualityTierName(renderer.Options.Tier));
        std::fprintf(stderr, "frames %zu\n", t.size());
        if (!t.empty()) {
            std::fprintf(stderr, "frame_median %.2f ms\n", t[t.size() / 2]);
            std::fprintf(stderr, "frame_p95 %.2f ms\n", t[std::min(t.size() - 1, t.size() * 95 / 100)]);
        }
        if (scales.size() > 20) {
            // Drawn frames after the warm-up, as the frame times above.
            std::vector<float> k(scales.begin() + 20, scales.end());
            std::sort(k.begin(), k.end());
            std::fprintf(stderr, "scene_scale %.3f (min %.3f, max %.3f, %s)\n", k[k.size() / 2], k.front(), k.back(),
                         sceneScale.Fixed() ? "fixed" : "from the frame time");
        }
        if (parts.size() > 20) {
            std::fprintf(stderr, "frame_parts_median");
            const char* names[4] = {"step", "view", "draw", "swap"};
            for (int p = 0; p < 4; ++p) {
                std::vector<double> v;
                for (size_t i = 20; i < parts.size(); ++i) v.push_back(parts[i][p]);
                std::sort(v.begin(), v.end());
                std::fprintf(stderr, " %s %.2f", names[p], v[v.size() / 2]);
            }
            std::fprintf(stderr, " ms\n");
        }
        std::fprintf(stderr, "first_frame %.1f ms\n", firstFrameMs);
        std::fprintf(stderr, "resident %.1f MB\n", ResidentMb("VmRSS:"));
        std::fprintf(stderr, "resident_peak %.1f MB\n", ResidentMb("VmHWM:"));
        std::fprintf(stderr, "draw_calls %d\ntriangles %d\nrope_triangles %d\n", s.DrawCalls, s.Triangles,
                     s.RopeTriangles);
    }
    co_return exitStatus;
}

}  // namespace

int RunDesktop(const Options& opts, const DesktopOptions& desk, const Platform& where) {
    FrameLoop loop = DesktopLoop(opts, desk, where);
#if defined(__EMSCRIPTEN__)
    if (!loop.Done()) {
        // The browser paces the frames: main returns to the page and the
        // loop lives on there (no blocking loop, so no ASYNCIFY either).
        static FrameLoop* running = new FrameLoop(std::move(loop));
        emscripten_set_main_loop_arg(
            [](void*) {
                int status = ExitFailure;
                try {
                    running->Resume();
                    if (!running->Done()) return;
                    status = running->Result();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "knotwork: %s\n", e.what());
                }
                emscripten_cancel_main_loop();
                std::fflush(stdout);
                std::fflush(stderr);
                EM_ASM(
                    {
                        if (Module.onGameExit) Module.onGameExit($0);
                    },
                    status);
            },
            nullptr, 0, 0);
        return ExitOk;
    }
#else
    while (!loop.Done()) loop.Resume();
#endif
    return loop.Result();
}

}  // namespace App
