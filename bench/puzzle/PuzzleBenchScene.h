#pragma once
// The puzzle part of the game scene for benchmarks, on the shipped resources, and a scripted
// player who keeps one end in hand. Shared by the puzzle-world and whole-game benchmarks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/RopePhysics.h"
#include "player/Game.h"
#include "player/LevelManager.h"
#include "puzzle/GamePlay.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageCameraFramer.h"

namespace PuzzleBench {

inline constexpr double kFrame = 1.0 / 60.0;

// The game's info lines (each rope's start reports its particles) would bury the results;
// warnings and errors still show.
inline void QuietLog() {
    static const bool once = [] {
        Engine::Log::SetEchoToStderr(false);
        Engine::Log::AddSink([](Engine::LogLevel level, const std::string& text) {
            if (level != Engine::LogLevel::Info) std::fprintf(stderr, "[log] %s\n", text.c_str());
        });
        return true;
    }();
    (void)once;
}

// The shipped resources, or the folder KW_BENCH_RESOURCES names (to compare stage sets).
inline std::string ResourcesRoot() {
    const char* env = std::getenv("KW_BENCH_RESOURCES");
    return env && *env ? env : KW_BENCH_RESOURCES_DIR;
}

class BenchScene {
public:
    explicit BenchScene(int level) {
        QuietLog();
        Engine::Device::Reset();
        Engine::Device::SetScreenSize(1080, 1920);
        Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
        GGame::Game::ResetForTests();
        Engine::Templates::ClearCache();
        RegisterPuzzleComponents();
        Engine::Resources::SetRoot(ResourcesRoot());
        Engine::Preferences::SetInt("LevelNum", level);
        auto cam = W.CreateObject("GameCamera");
        Camera = cam->AddComponent<Engine::Camera>();
        Camera->FieldOfView = 34.0f;
        Camera->FarClip = 200.0f;
        auto phys = W.CreateObject("Physics");
        Solver = phys->AddComponent<Engine::RopeSolver>();
        Tracker = phys->AddComponent<RopeCollisionManager>();
        auto root = W.CreateObject("StageRoot");
        auto ctl = W.CreateObject("GamePlay");
        Game = ctl->AddComponent<GamePlay>();
        Game->StageRoot = root;
        Game->GameCamera = Camera;
        Game->RopeCollisionManager = Tracker;
        W.Step(kFrame);                                            // the controller's first frame builds the stage
        StageCameraFramer::Frame(*Camera, Game->Stage.Get(), {});  // as the game frames it
        W.Step(kFrame);                                            // the rods gather their handles
        m_contacts = Solver->SubscribeParticleContacts(
            [this](const Engine::RopeContactReport& r) { Contacts += r.Contacts.size(); });
    }
    ~BenchScene() {
        if (Solver) Solver->UnsubscribeParticleContacts(m_contacts);
        GamePlay::Instance = {};
    }

    int Particles() const {
        int n = 0;
        if (Game->Stage)
            for (auto& r : Game->Stage->Ropes)
                if (auto sim = r ? r->SimulatedRope() : Engine::Ref<Engine::RopeActor>{})
                    n += sim->ActiveParticleCount();
        return n;
    }

    glm::vec2 Screen(glm::vec3 world) const {
        const glm::vec3 p = Camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }

    void Pointer(Engine::PointerPhase phase, glm::vec2 p) {
        auto g = Game;
        W.EnqueueInput([g, phase, p] {
            if (!g) return;
            Engine::PointerEventData e;
            e.Position = p;
            e.Phase = phase;
            if (phase == Engine::PointerPhase::Press) g->OnPointerDown(e);
            if (phase == Engine::PointerPhase::Move) g->OnDrag(e);
            if (phase == Engine::PointerPhase::Release) g->OnPointerUp(e);
        });
    }

    Engine::World W;
    Engine::Ref<Engine::Camera> Camera;
    Engine::Ref<Engine::RopeSolver> Solver;
    Engine::Ref<RopeCollisionManager> Tracker;
    Engine::Ref<GamePlay> Game;
    size_t Contacts = 0;

private:
    Engine::RopeSolver::SubscriptionId m_contacts = 0;
};

struct Heaviest {
    int Level = 1;
    std::string Stage;
    int Particles = 0;
};

// Every stage the level table reaches, each built once (at the first level that plays it).
inline const Heaviest& HeaviestStage() {
    static const Heaviest h = [] {
        std::vector<int> levels;
        {
            BenchScene s(1);
            const auto& lm = GGame::Game::LevelManager();
            std::set<int> seen;
            for (int level = 1; level <= static_cast<int>(lm.StageList.size()); ++level)
                if (seen.insert(lm.GetLevelIdx(level)).second) levels.push_back(level);
        }
        Heaviest best;
        for (int level : levels) {
            BenchScene s(level);  // handles resolve in the current world: one scene at a time
            const int n = s.Particles();
            if (n > best.Particles) best = {level, s.Game->StageResourcePath(), n};
        }
        std::fprintf(stderr, "heaviest stage: %s (level %d), %d rope particles, %zu stages\n", best.Stage.c_str(),
                     best.Level, best.Particles, levels.size());
        return best;
    }();
    return h;
}

// A player who keeps one end of a rod in hand: lifts it, drags it in a small circle above the
// rod, and when the drag is dropped (a stretched rope) taps it home and lifts it again.
class Player {
public:
    using PointerFn = std::function<void(Engine::PointerPhase, glm::vec2)>;
    using ScreenFn = std::function<glm::vec2(glm::vec3)>;
    Player(Engine::World& w, Engine::Ref<GamePlay> game, int rod, PointerFn pointer, ScreenFn screen)
        : m_w(w), m_game(game), m_pointer(std::move(pointer)), m_screen(std::move(screen)) {
        auto& r = *game->Stage->Rods[static_cast<size_t>(rod)];
        m_centre = r.TopPos ? r.TopPos->GetTransform().Position() : r.GetTransform().Position();
        m_press = m_screen(r.GetTransform().Position() + glm::vec3(0, 0.7f, 0));
    }
    Player(BenchScene& s, int rod)
        : Player(
              s.W, s.Game, rod, [&s](Engine::PointerPhase ph, glm::vec2 p) { s.Pointer(ph, p); },
              [&s](glm::vec3 p) { return s.Screen(p); }) {}

    // One frame; true when the end was being dragged in it.
    bool Frame() {
        GamePlay& g = *m_game;
        RopeHandle* held = g.CurrentRopeHandle.Get();
        const bool moving = held && held->IsMoving();
        bool dragging = false;
        if (g.IsPressed()) {
            if (held && held->IsUp && !moving) {
                const float a = static_cast<float>(m_frame) * 0.05f;
                m_pointer(Engine::PointerPhase::Move,
                          m_screen(m_centre + 0.5f * glm::vec3(std::cos(a), 0.0f, std::sin(a))));
                dragging = true;
            } else if (!held) {
                m_pointer(Engine::PointerPhase::Release, m_press);  // landed: let go
            }
        } else if (!moving) {
            m_pointer(Engine::PointerPhase::Press, m_press);  // lift, or tap a dropped end home
            ++Presses;
        }
        m_w.Step(kFrame);
        ++m_frame;
        return dragging;
    }
    int Presses = 0;

private:
    Engine::World& m_w;
    Engine::Ref<GamePlay> m_game;
    PointerFn m_pointer;
    ScreenFn m_screen;
    glm::vec3 m_centre{0.0f};
    glm::vec2 m_press{0.0f};
    int m_frame = 0;
};

// The rod to play with: the one whose end can be dragged for the most frames, and among those
// one whose rope touches another.
inline int PlayRod(int level) {
    int best = -1, bestFrames = -1;
    bool bestTouching = false;
    // Handles resolve in the current world: one scene at a time.
    const size_t rods = [level] { return BenchScene(level).Game->Stage->Rods.size(); }();
    for (size_t i = 0; i < rods; ++i) {
        BenchScene s(level);
        for (int f = 0; f < 60; ++f) s.W.Step(kFrame);
        auto top = s.Game->Stage->Rods[i]->Peek();
        if (!top || !top->Rope || top->Rope->IsMatched) continue;
        const bool touching = s.Tracker->CheckColliding(top->Rope);
        Player p(s, static_cast<int>(i));
        int frames = 0;
        for (int f = 0; f < 240; ++f) frames += p.Frame();
        if (frames > bestFrames || (frames == bestFrames && touching && !bestTouching)) {
            best = static_cast<int>(i);
            bestFrames = frames;
            bestTouching = touching;
        }
    }
    return best;
}

}  // namespace PuzzleBench
