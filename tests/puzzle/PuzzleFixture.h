/*
 * Building a Scene picks or writes a resources folder, stores the level number, installs a FakeUI
 * and wires up the controller, then runs two frames so that a test starts with a live stage. From
 * there a test queues pointer events, steps the world in fixed 1/60 s frames, and reads the
 * outcome from the rods, the ropes and the calls FakeUI recorded. The resources root, the stored
 * level, the installed UI and GamePlay::Instance live outside the Scene, so the constructor sets
 * up what it needs and the destructor clears the last two.
 */
#pragma once
// A headless game scene for puzzle tests: camera, rope solver, contact tracker, stage root and
// the controller, on a fresh world, profile and resources folder. Input goes in as pointer
// events at screen points, the way the touch surface would hand them over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/RopePhysics.h"
#include "player/Game.h"
#include "puzzle/GamePlay.h"
#include "puzzle/IGameUI.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageCameraFramer.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/TempDir.h"

namespace PuzzleTest {

inline std::filesystem::path ShippedResources() { return KW_TEST_RESOURCES_DIR; }

// Records what the controller asks of the screens.
class FakeUI : public IGameUI {
public:
    // Kept in call order. ResetGameScreen is stored with its level, so level 2 gives
    // "ResetGameScreen 2".
    std::vector<std::string> Calls;
    // Set once the guide is asked for and not cleared here, so HasGuideScreen stays true from then
    // on.
    bool Guide = false;
    bool GuideIsEnterGame = false;
    int GuideClicks = 0, GuideReleases = 0;
    void ShowGameUI() override { Calls.push_back("ShowGameUI"); }
    void ShowResultUI() override { Calls.push_back("ShowResultUI"); }
    void ShowSuccScreen() override { Calls.push_back("ShowSuccScreen"); }
    void ShowFailUI() override { Calls.push_back("ShowFailUI"); }
    void ShowGuideScreen() override {
        Calls.push_back("ShowGuideScreen");
        Guide = true;
    }
    void ResetGameScreen(int level, float, int) override {
        Calls.push_back("ResetGameScreen " + std::to_string(level));
    }
    void UpdateSkipButton() override { Calls.push_back("UpdateSkipButton"); }
    void SetScore(int) override {}
    void SetProgresss(float) override {}
    bool HasGuideScreen() const override { return Guide; }
    void OnHandleClick() override { ++GuideClicks; }
    void OnHandleRelease() override { ++GuideReleases; }
    void SetGuideIsEnterGame(bool v) override { GuideIsEnterGame = v; }
    // Compares whole strings: counting "ResetGameScreen" without its level gives 0.
    int Count(const std::string& call) const {
        int n = 0;
        for (auto& c : Calls) n += c == call;
        return n;
    }
};

class Scene {
public:
    static constexpr int Width = 1080, Height = 1920;

    // stages: template number (1-based) -> stage file text; empty map = the shipped resources.
    explicit Scene(const std::map<int, std::string>& stages = {}, int level = 1, bool copyThemes = false) {
        RegisterPuzzleComponents();
        if (stages.empty()) {
            Engine::Resources::SetRoot(ShippedResources());
        } else {
            namespace fs = std::filesystem;
            fs::create_directories(m_dir.Path() / "Table");
            fs::create_directories(m_dir.Path() / "Stages");
            // The temporary folder replaces the shipped root entirely, so the level table has to
            // be copied in beside the test's own stages.
            fs::copy_file(ShippedResources() / "Table" / "level", m_dir.Path() / "Table" / "level");
            if (copyThemes) fs::copy(ShippedResources() / "Theme", m_dir.Path() / "Theme");
            for (auto& [n, text] : stages) {
                char name[32];
                // Padded to three digits: key 3 becomes Stage_003.json.
                std::snprintf(name, sizeof name, "Stage_%03d.json", n);
                std::ofstream(m_dir.Path() / "Stages" / name) << text;
            }
            Engine::Resources::SetRoot(m_dir.Path());
        }
        // Has to be stored before the first step below, in which the controller builds its stage.
        Engine::Preferences::SetInt("LevelNum", level);
        Ui = std::make_shared<FakeUI>();
        IGameUI::Install(Ui);
        auto cam = W.CreateObject("GameCamera");
        Camera = cam->AddComponent<Engine::Camera>();
        Camera->FieldOfView = 34.0f;
        Camera->FarClip = 200.0f;
        auto phys = W.CreateObject("RopeSolver");
        Solver = phys->AddComponent<Engine::RopeSolver>();
        Tracker = phys->AddComponent<RopeCollisionManager>();
        StageRoot = W.CreateObject("StageRoot");
        auto ctl = W.CreateObject("GamePlay");
        Game = ctl->AddComponent<GamePlay>();
        // These references are filled in before the first step, because the stage is built during
        // it.
        Game->StageRoot = StageRoot;
        Game->GameCamera = Camera;
        Game->RopeCollisionManager = Tracker;
        W.Step(1.0 / 60);                                          // the controller's first frame builds the stage
        StageCameraFramer::Frame(*Camera, Game->Stage.Get(), {});  // as the game frames it
        W.Step(1.0 / 60);                                          // the rods gather their handles
    }
    // The body runs before the members are destroyed, so the UI and the instance are let go while
    // the world still exists.
    ~Scene() {
        IGameUI::Uninstall();
        GamePlay::Instance = {};
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) W.Step(1.0 / 60);
    }
    // Rounds to the nearest frame, so a product just under a whole number loses none: 0.15 s is 9
    // frames, 0.55 s is 33.
    void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

    glm::vec2 ScreenOf(glm::vec3 world) const {
        const glm::vec3 p = Camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // The reference belongs to the stage standing now; fetch it again after a restart or a level
    // change.
    Knotwork::Rod& RodAt(int i) const { return *Game->Stage->Rods.at(static_cast<size_t>(i)); }
    Knotwork::Rope& RopeAt(int i) const { return *Game->Stage->Ropes.at(static_cast<size_t>(i)); }
    // Aims 0.7 above the rod's origin, through the camera as it stands at the call.
    glm::vec2 RodPoint(int i) const { return ScreenOf(RodAt(i).GetTransform().Position() + glm::vec3(0, 0.7f, 0)); }

    static Engine::PointerEventData Event(glm::vec2 p, Engine::PointerPhase phase) {
        Engine::PointerEventData e;
        e.Position = p;
        e.Phase = phase;
        return e;
    }
    // Each is delivered in the input phase of the next frame, which this steps.
    void Press(glm::vec2 p) {
        auto g = Game;
        W.EnqueueInput([g, p] {
            if (g) g->OnPointerDown(Event(p, Engine::PointerPhase::Press));
        });
        Step();
    }
    void Move(glm::vec2 p) {
        auto g = Game;
        W.EnqueueInput([g, p] {
            if (g) g->OnDrag(Event(p, Engine::PointerPhase::Move));
        });
        Step();
    }
    void Release(glm::vec2 p) {
        auto g = Game;
        W.EnqueueInput([g, p] {
            if (g) g->OnPointerUp(Event(p, Engine::PointerPhase::Release));
        });
        Step();
    }
    // Press and release run in one callback at the same point, so no frame passes with the pointer
    // down.
    void Tap(glm::vec2 p) {
        auto g = Game;
        W.EnqueueInput([g, p] {
            if (!g) return;
            g->OnPointerDown(Event(p, Engine::PointerPhase::Press));
            g->OnPointerUp(Event(p, Engine::PointerPhase::Release));
        });
        Step();
    }
    // Lift the top handle of `from` and tap `to`; wait until everything has settled.
    void MoveHandle(int from, int to) {
        // Expects no handle to be up already. The lift takes about 0.1 s, so 0.15 s covers it;
        // flight and descent take about 0.2 s each, which fits in the 0.5 s.
        Tap(RodPoint(from));
        Seconds(0.15);
        Tap(RodPoint(to));
        Seconds(0.5);
        Settle();
    }
    // Looks only at the matching flag and the current handle; Settle checks for waiting rods
    // itself.
    bool Quiet() const {
        if (Game->IsMatching) return false;
        if (auto h = Game->CurrentRopeHandle; h && h->IsMoving()) return false;
        return true;
    }
    // Steps before it looks, so at least one frame passes. Reaching the limit is not a failure: a
    // rod that keeps waiting uses up all 180 frames of the default, and the final second still
    // follows.
    void Settle(double maxSeconds = 3.0) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            Step();
            bool waiting = false;
            for (auto& r : Game->Stage->Rods) waiting = waiting || r->IsWaitingForMatch();
            if (Quiet() && !waiting) break;
        }
        Seconds(1.0);  // a match's settle time, its success check and the success routine
    }
    // A rope with both ends on the rod appears twice, as {1, 1}.
    std::vector<int> Stack(int rod) const {
        std::vector<int> out;
        for (auto& h : RodAt(rod).Handles()) out.push_back(h->Rope->RopeIndex);
        return out;
    }

    // Declared before the world, so the folder is created first and outlives everything in it.
    KwTest::TempDir m_dir{"knotwork-puzzle"};
    KwTest::GameProcessState m_state{{.ScreenWidth = Width, .ScreenHeight = Height, .Resources = std::nullopt}};
    Engine::World W;
    std::shared_ptr<FakeUI> Ui;
    Engine::Ref<Engine::Camera> Camera;
    Engine::Ref<Engine::RopeSolver> Solver;
    Engine::Ref<RopeCollisionManager> Tracker;
    Engine::ObjectRef StageRoot;
    Engine::Ref<GamePlay> Game;
};

}  // namespace PuzzleTest
