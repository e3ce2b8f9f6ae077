#pragma once
// Headless game scenes for the screen tests.
//   WidgetTest: a world with the UI root canvas only, a fresh profile and
//   device; widgets are built from JSON or by hand.
//   GameSceneTest: the real game scene of the UI's side: camera, rope solver
//   and contact tracker, the gameplay controller on the shipped stages, the
//   ads manager on scriptable network fakes, the analytics wrapper on a
//   scriptable service, and the shipped UI built by UIScene. Clicks go in
//   as pointer events at the centre of the named node, the way a finger
//   (or a play script) presses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/Ads.h"
#include "analytics/GAWrapper.h"
#include "platform/AdNetworks.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/RopePhysics.h"
#include "platform/UI.h"
#include "platform/local/FakeAdAudience.h"
#include "platform/local/FakeAdMob.h"
#include "platform/local/FakeAdVendor.h"
#include "platform/local/FakeAnalytics.h"
#include "player/Game.h"
#include "puzzle/GamePlay.h"
#include "puzzle/IGameUI.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/RopeCollisionManager.h"
#include "tests/support/HeadlessWorld.h"
#include "ui/FailScreen.h"
#include "ui/GameScreen.h"
#include "ui/GuideScreen.h"
#include "ui/MainScreen.h"
#include "ui/PausedScreen.h"
#include "ui/ScreenComponents.h"
#include "ui/SuccScreen.h"
#include "ui/TouchPad.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"

namespace UITest {

// What every UI test starts from beyond the shared process state: the
// components registered and the guide's class-wide flag cleared.
inline void ResetProcessState() {
    RegisterScreenComponents();
    RegisterPuzzleComponents();
    GuideScreen::IsEnterGame = false;
}

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() {
        ResetProcessState();
        Canvas = W.CreateObject("Canvas");
        Canvas->AddComponent<Engine::Canvas>();
    }

    // A template given as JSON text, copied under the canvas; the test fails
    // when it does not load.
    Engine::ObjectRef Make(const std::string& json, const std::string& name = "Widget") {
        Engine::InstantiateResult r = Engine::Templates::InstantiateJson(W, json, name, Canvas);
        EXPECT_TRUE(r) << r.Error;
        return r.Root;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) W.Step(1.0 / 60);
    }

    KwTest::GameProcessState m_state{{.Resources = KW_TEST_RESOURCES_DIR}};
    Engine::World W;
    Engine::ObjectRef Canvas;
};

class GameSceneTest : public ::testing::Test {
protected:
    // The scene is built by Start so that a test can set the stored level
    // and remote values first.
    GameSceneTest() {
        ResetProcessState();
        Analytics->SetReady(true);
        Engine::Analytics::Install(Analytics);
        GAWrapper::ResetWarningsForTests();
        GAWrapper::Instance = {};
        Vendor->BannerId = "banner";
        Vendor->VideoId = "video";
        Vendor->RewardedId = "rewardedVideo";
        Engine::AdNetworks::Install(AdMob, Audience, Vendor);
        Ads::Instance = {};
        UIManager::Instance = {};
        GamePlay::Instance = {};
    }
    ~GameSceneTest() override {
        IGameUI::Uninstall();
        Ads::SetCurrentLevelSource(nullptr);
        Engine::AdNetworks::Reset();
        Engine::Analytics::Install(nullptr);
    }

    void Start(int level = 1) {
        Engine::Preferences::SetInt("LevelNum", level);
        GA = W.AddComponent<GAWrapper>(W.CreateObject("GAWrapper"));
        AdsRef = W.AddComponent<Ads>(W.CreateObject("Ads"));
        Ui = UIScene::Build(W);
        ASSERT_TRUE(Ui);
        auto cam = W.CreateObject("GameCamera");
        auto camera = cam->AddComponent<Engine::Camera>();
        camera->FieldOfView = 34.0f;
        camera->FarClip = 200.0f;
        cam->GetTransform().SetLocalEulerAngles({58.0f, 180.0f, 0.0f});
        cam->GetTransform().SetPosition({0.0f, 9.0f, 6.0f});
        auto phys = W.CreateObject("RopeSolver");
        phys->AddComponent<Engine::RopeSolver>();
        Tracker = phys->AddComponent<RopeCollisionManager>();
        auto root = W.CreateObject("StageRoot");
        Game = W.AddComponent<GamePlay>(W.CreateObject("GamePlay"));
        Game->StageRoot = root;
        Game->GameCamera = camera;
        Game->RopeCollisionManager = Tracker;
        Step();  // the controller's first frame starts the level
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) W.Step(1.0 / 60);
    }
    void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

    Engine::UISnapshot Snap() const { return Engine::UI::Snapshot(W); }
    bool Shows(const std::string& name) const { return Snap().Shows(name); }
    std::string TextOf(const std::string& name) const { return Snap().TextOf(name); }

    // Press and release at the centre of the named node; delivered in the
    // next frame, which this steps. False when nothing of that name is drawn.
    bool Click(const std::string& name) {
        const Engine::UISnapshot s = Snap();
        const Engine::UIDrawItem* item = s.Find(name);
        if (!item || !s.Shows(name)) return false;
        const glm::vec2 p = item->Rect.Center();
        Engine::EventSystem::QueuePress(W, p);
        Engine::EventSystem::QueueRelease(W, p);
        Step();
        return true;
    }

    size_t PopupCount() const {
        size_t n = 0;
        for (const Engine::ObjectRef& c : Ui->Popup->GetTransform().Children())
            if (c && !c.IsPendingDestroy()) ++n;
        return n;
    }
    bool Active(const Engine::ObjectRef& o) const { return o && o->ActiveInHierarchy(); }
    template <class T>
    bool Active(const Engine::Ref<T>& c) const {
        return c && c->Object().ActiveInHierarchy();
    }
    void Remote(const std::string& key, const std::string& value) { Analytics->SetRemote(key, value); }

    KwTest::GameProcessState m_state{{.Resources = KW_TEST_RESOURCES_DIR}};
    Engine::World W;
    std::shared_ptr<Local::FakeAnalytics> Analytics = std::make_shared<Local::FakeAnalytics>();
    std::shared_ptr<Local::FakeAdMobSdk> AdMob = std::make_shared<Local::FakeAdMobSdk>();
    std::shared_ptr<Local::FakeAdAudienceSdk> Audience = std::make_shared<Local::FakeAdAudienceSdk>();
    std::shared_ptr<Local::FakeAdVendorSdk> Vendor = std::make_shared<Local::FakeAdVendorSdk>();
    Engine::Ref<GAWrapper> GA;
    Engine::Ref<Ads> AdsRef;
    Engine::Ref<UIManager> Ui;
    Engine::Ref<GamePlay> Game;
    Engine::Ref<RopeCollisionManager> Tracker;
};

}  // namespace UITest
