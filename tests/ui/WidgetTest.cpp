// The result and HUD widgets, the texts the screens write, the settings
// panel of the main screen, the notch rule, and screen files with mistakes.
#include <cmath>
#include <limits>

#include "UIFixture.h"
#include "ui/AlignToView.h"
#include "ui/CoinUI.h"
#include "ui/DeviceUtil.h"
#include "ui/ProgressUI.h"
#include "ui/ResultScoreUI.h"
#include "ui/ScreenTexts.h"
#include "ui/SoundButton.h"
#include "ui/UIRectLayout.h"
#include "ui/VibratorButton.h"

using namespace UITest;

namespace {

// Tests single widgets without the full game scene. A typical test copies a small JSON template
// under the canvas with Make, changes the state the widget reads, and looks at the outcome in a
// snapshot or on the component itself. A snapshot holds one moment, so a new one is taken after
// each change. The widgets read from the player profile, the device and the gameplay controller,
// which are shared by the whole process, so each test sets the values it depends on before it
// triggers the widget. Frames are stepped where an effect needs one; many checks deliberately run
// without a step to show that a change is visible at once.
class Widgets : public WidgetTest {
protected:
    // The base fixture does not clear the controller, unlike the one for full scenes. Without this
    // a reference left by an earlier test could be what a result widget reads.
    Widgets() { GamePlay::Instance = {}; }
    // Runs before the base class destroys its world, so this drops the class-wide reference while
    // the controller it names still exists.
    ~Widgets() override { GamePlay::Instance = {}; }
};

// ---------------------------------------------------------------- texts

struct TextCase {
    std::string Got, Want;
};

// Percentages are cut toward zero, not rounded: 0.999 gives 99.9 and reads 99, and -0.257 gives
// -25.7 and reads -25. Not-a-number reads as 0, and a product too large for an int stops at
// 2147483647, so neither reaches a plain float-to-int conversion, which would be undefined.
// Negative levels and scores are printed as they are.
TEST(ScreenTextsTest, TheTextsAreExactlyTheOnesThePlayerReads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TextCase cases[] = {
        {ScreenTexts::LevelCaption(7), "LEVEL 7"},
        {ScreenTexts::LevelCaption(-2), "LEVEL -2"},
        {ScreenTexts::LevelCompleted(5), "Level 5\nCompleted"},
        {ScreenTexts::LevelCleared(12), "Level 12 cleared!"},
        {ScreenTexts::PercentCompleted(0.0f), "0% completed"},
        {ScreenTexts::PercentCompleted(0.5f), "50% completed"},
        {ScreenTexts::PercentCompleted(0.999f), "99% completed"},
        {ScreenTexts::PercentCompleted(1.0f), "100% completed"},
        {ScreenTexts::PercentCompleted(-0.257f), "-25% completed"},
        {ScreenTexts::PercentCompleted(nan), "0% completed"},
        {ScreenTexts::PercentCompleted(1e30f), "2147483647% completed"},
        {ScreenTexts::BestScore(120), "Best score: 120"},
        {ScreenTexts::BestScore(-3), "Best score: -3"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// ---------------------------------------------------------------- progress

const char* kProgress = R"({ "name": "Progress", "components": [ { "type": "UINode" },
  { "type": "ProgressUI", "fields": { "CurrLevelNum1": "C1", "CurrLevelNum2": "C2", "NextLevelNum1": "N1",
      "NextLevelNum2": "N2", "ProgressBar": "Bar", "ProgressBarRange": [0.1, 0.9],
      "CompletedText": "Completed", "CleardText": "Cleared" } } ],
  "children": [
    { "name": "C1", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "C2", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "N1", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "N2", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "Bar", "components": [ { "type": "UINode" }, { "type": "UIImage", "fields": { "Filled": true } } ] },
    { "name": "Completed", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "Cleared", "components": [ { "type": "UINode" }, { "type": "UIText" } ] } ] })";

TEST_F(Widgets, SetLevelShowsTheLevelOnBothCurrentLabelsAndTheNextOnBothNextLabels) {
    auto progress = Make(kProgress)->GetComponent<ProgressUI>();
    progress->SetLevel(7);
    // No frame has run since SetLevel, so the labels must have been written by the call itself.
    const Engine::UISnapshot s = Engine::UI::Snapshot(W);
    EXPECT_EQ(s.TextOf("C1"), "7");
    EXPECT_EQ(s.TextOf("C2"), "7");
    EXPECT_EQ(s.TextOf("N1"), "8");
    EXPECT_EQ(s.TextOf("N2"), "8");
    // The largest int plus one does not fit an int, and the overflow would be undefined behaviour.
    // The expected 2147483648 means the addition has to happen in a wider type.
    progress->SetLevel(std::numeric_limits<int>::max());
    EXPECT_EQ(Engine::UI::Snapshot(W).TextOf("N1"), "2147483648") << "the next level never wraps negative";
}

TEST_F(Widgets, TheBarFillsWithinItsRangeWhateverTheProgress) {
    auto progress = Make(kProgress)->GetComponent<ProgressUI>();
    // The template's range is 0.1 to 0.9, so the fill is 0.1 + 0.8 * progress: 0.5 gives 0.5.
    // Progress outside 0 to 1 is held at the nearer end, so 1.5 gives 0.9 and -1 gives 0.1, and
    // not-a-number counts as no progress.
    const std::pair<float, float> cases[] = {{0.0f, 0.1f},  {0.5f, 0.5f},
                                             {1.0f, 0.9f},  {1.5f, 0.9f},
                                             {-1.0f, 0.1f}, {std::numeric_limits<float>::quiet_NaN(), 0.1f}};
    for (auto [p, fill] : cases) {
        progress->SetProgresss(p);
        EXPECT_FLOAT_EQ(progress->ProgressBar->FillAmount, fill) << "progress " << p;
    }
}

TEST_F(Widgets, TheResultLineSaysClearedForAWinAndTheTruncatedPercentForAFailure) {
    auto game = W.AddComponent<GamePlay>(W.CreateObject("GamePlay"));  // no frame runs: no stage is built
    auto progress = Make(kProgress)->GetComponent<ProgressUI>();
    // RefreshResultUI is told only whether the level was won. The level and the progress come from
    // the controller, so they are set there.
    game->CurrentLevel = 12;
    game->SetProgress(0.0f);
    progress->RefreshResultUI(false);
    Engine::UISnapshot s = Engine::UI::Snapshot(W);
    EXPECT_TRUE(s.Shows("Completed"));
    EXPECT_FALSE(s.Shows("Cleared"));
    EXPECT_EQ(s.TextOf("Completed"), "0% completed");
    EXPECT_EQ(s.TextOf("C1"), "12");
    EXPECT_FLOAT_EQ(progress->ProgressBar->FillAmount, 0.1f);

    game->SetProgress(0.999f);
    progress->RefreshResultUI(false);
    EXPECT_EQ(Engine::UI::Snapshot(W).TextOf("Completed"), "99% completed");

    // The progress is still 0.999 here. A win ignores it and swaps the two lines, of which exactly
    // one shows at a time.
    progress->RefreshResultUI(true);
    s = Engine::UI::Snapshot(W);
    EXPECT_TRUE(s.Shows("Cleared"));
    EXPECT_FALSE(s.Shows("Completed"));
    EXPECT_EQ(s.TextOf("Cleared"), "Level 12 cleared!");
}

// ---------------------------------------------------------------- score

const char* kScore = R"({ "name": "Score", "components": [ { "type": "UINode" },
  { "type": "ResultScoreUI", "fields": { "ScoreText": "Score", "NewRecord": "Badge", "BestScoreText": "Best" } } ],
  "children": [
    { "name": "Score", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "Best", "components": [ { "type": "UINode" }, { "type": "UIText" } ] },
    { "name": "Badge", "active": false, "components": [ { "type": "UINode" }, { "type": "UIImage" } ] } ] })";

TEST_F(Widgets, ANewRecordShowsTheBadgeInsteadOfTheBestScoreOnAFailureOnly) {
    auto game = W.AddComponent<GamePlay>(W.CreateObject("GamePlay"));
    auto score = Make(kScore)->GetComponent<ResultScoreUI>();
    GGame::Game::User().Score.SetValue(90);
    GGame::Game::User().BestScore.SetValue(90);
    // The flag alone decides about the badge. Score and best score are equal at 90 throughout, so
    // the widget cannot be deriving a record from the numbers.
    game->IsNewRecord = true;

    score->Refresh(true);  // a win leaves the badge and the line as they were
    Engine::UISnapshot s = Engine::UI::Snapshot(W);
    EXPECT_EQ(s.TextOf("Score"), "90");
    EXPECT_EQ(s.TextOf("Best"), "Best score: 90");
    EXPECT_TRUE(s.Shows("Best"));
    EXPECT_FALSE(s.Shows("Badge"));

    score->Refresh(false);
    s = Engine::UI::Snapshot(W);
    EXPECT_FALSE(s.Shows("Best"));
    EXPECT_TRUE(s.Shows("Badge"));

    // Refreshing the same widget again must undo the swap, so Refresh has to set both nodes each
    // time and not merely switch the badge on.
    game->IsNewRecord = false;
    score->Refresh(false);
    s = Engine::UI::Snapshot(W);
    EXPECT_TRUE(s.Shows("Best"));
    EXPECT_FALSE(s.Shows("Badge"));
}

// ---------------------------------------------------------------- coins

TEST_F(Widgets, TheCoinLabelFollowsTheProfileUntilTheWidgetHasGone) {
    GGame::Game::User().Coins.SetValue(5);
    // Counted before the widget exists, so that the same number after its destruction proves that
    // it took its listener off again. One left behind would be called on a dead widget at the next
    // change of the coins.
    const size_t listeners = GGame::Game::User().Coins.onChanged.Count();
    Engine::ObjectRef coin = Make(R"({ "name": "Coins", "components": [ { "type": "UINode" },
      { "type": "ClipAnimation", "fields": { "Clips": { "spin": 0.5 }, "DefaultClip": "spin" } },
      { "type": "CoinUI", "fields": { "Icon": "", "CoinNum": "Num" } } ],
      "children": [ { "name": "Num", "components": [ { "type": "UINode" }, { "type": "UIText" } ] } ] })");
    Step();
    auto ui = coin->GetComponent<CoinUI>();
    EXPECT_EQ(Engine::UI::Snapshot(W).TextOf("Num"), "5");
    EXPECT_FALSE(ui->Icon->IsPlaying()) << "the icon rests on its first frame";
    EXPECT_FLOAT_EQ(ui->Icon->NormalizedTime(), 0.0f);
    // The label follows through the profile's change notification, so the new number must be there
    // without a frame in between.
    GGame::Game::User().Coins.SetValue(42);
    EXPECT_EQ(Engine::UI::Snapshot(W).TextOf("Num"), "42");
    ui->PlayIconAnim();
    EXPECT_TRUE(ui->Icon->IsPlaying());

    W.Destroy(coin);
    // The widget goes at the end of this frame, and its listener with it.
    Step();
    EXPECT_EQ(GGame::Game::User().Coins.onChanged.Count(), listeners);
    GGame::Game::User().Coins.SetValue(7);  // nobody left to tell
}

// ---------------------------------------------------------------- toggles

const char* kToggle = R"({ "name": "Toggle", "components": [ { "type": "UINode" },
  { "type": "UIImage" }, { "type": "UIButton" }, { "type": "%s" } ] })";

// The template serves as a printf format whose one %s takes the component type, so any other
// percent sign added to it has to be doubled. snprintf cuts off what does not fit in the 512
// bytes, which would leave broken JSON; the present template is far shorter.
std::string ToggleJson(const char* type) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kToggle, type);
    return buf;
}

struct SoundCase {
    const char* Name;
    float Volume;  // set elsewhere before the click
    bool Stored;   // SoundEnable before the click
    // Volume and stored choice must agree after every click: 1 goes with on and 0 with off.
    float VolumeAfter;
    bool StoredAfter;
};

class SoundToggle : public Widgets, public ::testing::WithParamInterface<SoundCase> {};

// At silence or full volume a click flips the stored choice and applies it. At any volume between,
// the choice stays and is merely applied again: 0.5 with the sound stored as on becomes 1.0, and
// with it stored as off becomes 0.0.
TEST_P(SoundToggle, AClickTogglesOnlyFromSilenceOrFullVolumeAndThePictureFollowsTheProfile) {
    const SoundCase& c = GetParam();
    GGame::Game::User().SoundEnable.SetValue(c.Stored);
    auto sound = Make(ToggleJson("SoundButton"))->GetComponent<SoundButton>();
    Step();
    // Set after the button exists, because enabling the button applies the stored choice to the
    // volume and would overwrite a value set earlier.
    Engine::Device::SetAudioVolume(c.Volume);
    sound->GetComponent<Engine::UIButton>()->Click();
    EXPECT_EQ(GGame::Game::User().SoundEnable.Value(), c.StoredAfter) << c.Name;
    EXPECT_FLOAT_EQ(Engine::Device::AudioVolume(), c.VolumeAfter) << c.Name;
    EXPECT_EQ(sound->img->Sprite, c.StoredAfter ? sound->onSprite : sound->offSprite) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(UI, SoundToggle,
                         ::testing::Values(SoundCase{"FromSilence", 0.0f, false, 1.0f, true},
                                           SoundCase{"FromFull", 1.0f, true, 0.0f, false},
                                           SoundCase{"HalfVolumeChangesNothing", 0.5f, true, 1.0f, true},
                                           SoundCase{"HalfVolumeProfileOff", 0.5f, false, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Widgets, EnablingASoundButtonAppliesTheStoredChoice) {
    // Starts loud so that the drop to zero below is visible as the button's doing.
    Engine::Device::SetAudioVolume(1.0f);
    Engine::ObjectRef o = Make(ToggleJson("SoundButton"));
    EXPECT_FLOAT_EQ(Engine::Device::AudioVolume(), 0.0f) << "the profile's default is sound off";
    // The stored choice changes while the button is inactive, so the volume can only be brought up
    // to date when the button is enabled again.
    o->SetActive(false);
    GGame::Game::User().SoundEnable.SetValue(true);
    o->SetActive(true);
    EXPECT_FLOAT_EQ(Engine::Device::AudioVolume(), 1.0f);
}

TEST_F(Widgets, TheVibrationButtonFlipsTheStoredSwitch) {
    auto vib = Make(ToggleJson("VibratorButton"))->GetComponent<VibratorButton>();
    Step();
    const bool before = GGame::Game::User().VibratorEnable.Value();
    vib->GetComponent<Engine::UIButton>()->Click();
    EXPECT_EQ(GGame::Game::User().VibratorEnable.Value(), !before);
    // The fallback of -1 tells a key that was not written from a stored 0.
    EXPECT_EQ(Engine::Preferences::GetInt("VibratorEnable", -1), before ? 0 : 1) << "stored at once";
    EXPECT_EQ(vib->img->Sprite, before ? vib->offSprite : vib->onSprite);
    vib->GetComponent<Engine::UIButton>()->Click();
    EXPECT_EQ(GGame::Game::User().VibratorEnable.Value(), before);
}

// ---------------------------------------------------------------- notch

struct NotchCase {
    const char* Model;
    int Width, Height;
    bool Notch;
};

// Either the model or the screen size is enough. iPhone10,3 counts at 1080x1920, which is no notch
// size, and an empty model counts at 1125x2436 or 720x1560 in either orientation. The size
// 828x1792 is not on that list: iPhone11,8 passes there by its name while iPhone12,1 fails. The
// model match respects case and needs more than iPhone1.
TEST(NotchRule, ModelsAndScreenSizes) {
    const NotchCase cases[] = {
        {"iPhone10,3", 1080, 1920, true},
        {"iPhone11,8", 828, 1792, true},
        {"iPhone10", 640, 1136, true},
        {"iPhone12,1", 828, 1792, false},
        {"iphone10,3", 1080, 1920, false},
        {"iPhone1", 640, 1136, false},
        {"", 2436, 1125, true},
        {"", 1125, 2436, true},
        {"", 720, 1560, true},
        {"", 1560, 720, true},
        {"", 1080, 1920, false},
        {"Pixel 7", 1080, 2400, false},
    };
    for (const NotchCase& c : cases) {
        // Clears what the case before it set, so each row is judged by its own model and size.
        Engine::Device::Reset();
        Engine::Device::SetModel(c.Model);
        Engine::Device::SetScreenSize(c.Width, c.Height);
        EXPECT_EQ(DeviceUtil::IsIphoneXDevice(), c.Notch) << c.Model << " " << c.Width << "x" << c.Height;
    }
    // These tests have no fixture to restore the device, and its state outlives the test.
    Engine::Device::Reset();
}

struct LayoutCase {
    const char* Name;
    int Width, Height;
    // The right anchor as a fraction of the parent's width: 1 reaches the right edge, 0.5 stops in
    // the middle.
    float AnchorMaxX;
    glm::vec2 OffsetMaxAfter;
};

class NotchLayout : public Widgets, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NotchLayout, OnlyARightReachingNodeOnANotchedPhoneIsLowered) {
    const LayoutCase& c = GetParam();
    // Has to come before Make, since the layout component adjusts the node while it is being
    // loaded and no frame follows.
    Engine::Device::SetScreenSize(c.Width, c.Height);
    const std::string json = R"({ "name": "Bar", "components": [ { "type": "UINode", "fields": {
        "AnchorMin": [0, 1], "AnchorMax": [)" +
                             std::to_string(c.AnchorMaxX) +
                             R"(, 1], "OffsetMin": [0, -72], "OffsetMax": [0, 0] } }, { "type": "UIRectLayout" } ] })";
    auto node = Make(json)->GetComponent<Engine::UINode>();
    // On the notched phone the upper offset goes from 0 to -44 while the lower one stays at -72,
    // so the distance between them shrinks from 72 to 28. The bar gives way at the top and its
    // lower edge does not move.
    EXPECT_EQ(node->OffsetMax(), c.OffsetMaxAfter) << c.Name;
    EXPECT_EQ(node->OffsetMin(), glm::vec2(0, -72)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(UI, NotchLayout,
                         ::testing::Values(LayoutCase{"NotchFullWidth", 1125, 2436, 1.0f, {0, -44}},
                                           LayoutCase{"NotchHalfWidth", 1125, 2436, 0.5f, {0, 0}},
                                           LayoutCase{"PlainPhone", 1080, 1920, 1.0f, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- billboard

TEST_F(Widgets, TheBillboardTurnsWithTheMainCamera) {
    auto camObject = W.CreateObject("Camera");
    camObject->AddComponent<Engine::Camera>();
    camObject->GetTransform().SetLocalEulerAngles({58.0f, 180.0f, 0.0f});
    auto sign = W.AddComponent<AlignToView>(W.CreateObject("Sign"));
    Step();
    EXPECT_TRUE(sign->AlignToCamera);
    // Kept as a value, so it can still be compared after the camera has been destroyed.
    const glm::quat want = camObject->GetTransform().Rotation();
    const glm::quat got = sign->GetTransform().Rotation();
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. A magnitude of 1 means that both objects are turned alike.
    EXPECT_NEAR(std::abs(glm::dot(want, got)), 1.0f, 1e-5f);
    W.Destroy(camObject);
    Step(2);  // no camera: the sign keeps its turn
    EXPECT_NEAR(std::abs(glm::dot(want, sign->GetTransform().Rotation())), 1.0f, 1e-5f);
}

// ---------------------------------------------------------------- main screen

TEST_F(Widgets, TheSettingsPanelOpensAndClosesIgnoringClicksWhileItMoves) {
    Engine::InstantiateResult r = Engine::Templates::Instantiate(W, "UI/MainScreen", Canvas);
    ASSERT_TRUE(r) << r.Error;
    r.Root->SetActive(true);
    auto main = r.Root->GetComponent<MainScreen>();
    auto anim = main->SettingAnimator;
    Step();
    EXPECT_TRUE(main->IsSettingClosed());
    EXPECT_FALSE(Engine::UI::Snapshot(W).Shows("SettingPanel"));

    // The state changes inside the call, before any frame runs; the frames below only play the
    // clip.
    main->ClickSetting();
    EXPECT_TRUE(anim->IsInState("Open"));
    // Three frames are 0.05 s, well inside the opening clip. The 20 after the ignored click bring
    // the total to 23, about 0.38 s, by which time it has ended.
    Step(3);
    main->ClickSetting();  // before the clip's end: ignored
    EXPECT_TRUE(anim->IsInState("Open"));
    Step(20);
    EXPECT_FALSE(main->IsSettingAnimating());
    EXPECT_TRUE(Engine::UI::Snapshot(W).Shows("SoundButton"));
    main->ClickSetting();
    EXPECT_TRUE(anim->IsInState("Close"));
    // Already true while the closing clip has yet to play: this tells which way the panel was last
    // sent, and IsSettingAnimating tells whether it has arrived.
    EXPECT_TRUE(main->IsSettingClosed());

    // Hidden and shown again mid-animation: closed at once, clicks work.
    r.Root->SetActive(false);
    // Being hidden interrupts the closing clip. Showing the screen again must jump to that clip's
    // end, since an animation counted as still running would make the panel ignore clicks for
    // good.
    r.Root->SetActive(true);
    EXPECT_TRUE(main->IsSettingClosed());
    EXPECT_FALSE(main->IsSettingAnimating());
    // A normalized time of 1 is the end of the clip, so no remaining part of the closing movement
    // is played.
    EXPECT_FLOAT_EQ(anim->NormalizedTime(), 1.0f);
    Step();
    EXPECT_FALSE(Engine::UI::Snapshot(W).Shows("SettingPanel"));
    main->ClickSetting();
    EXPECT_TRUE(anim->IsInState("Open"));
}

// ---------------------------------------------------------------- bad files

TEST_F(Widgets, AScreenFileWithAMistakeIsRefusedNamingTheFileAndTheField) {
    // Each row pairs a faulty file with the component and field its error has to name. In order: a
    // field the component does not have, a reference to a node that is not in the file, a number
    // where a pair belongs, and a number where a template name belongs.
    const char* cases[][2] = {
        {R"({ "name": "HUD", "components": [ { "type": "GameScreen", "fields": { "LevelTxt": "X" } } ] })",
         "GameScreen.LevelTxt"},
        {R"({ "name": "HUD", "components": [ { "type": "GameScreen", "fields": { "LevelText": "Nowhere" } } ] })",
         "GameScreen.LevelText"},
        {R"({ "name": "HUD", "components": [ { "type": "ProgressUI", "fields": { "ProgressBarRange": 3 } } ] })",
         "ProgressUI.ProgressBarRange"},
        {R"({ "name": "HUD", "components": [ { "type": "UIManager", "fields": { "SuccScreenTemplate": 5 } } ] })",
         "UIManager.SuccScreenTemplate"},
    };
    for (auto& c : cases) {
        Engine::ScopedLogCapture log;
        // A refused file must leave nothing behind, so the world has to hold as many objects after
        // the attempt as before it.
        const size_t objects = W.ObjectCount();
        // Called directly and not through Make, which fails the test when a template does not
        // load.
        Engine::InstantiateResult r = Engine::Templates::InstantiateJson(W, c[0], "UI/BadHud");
        EXPECT_FALSE(r) << c[1];
        EXPECT_NE(r.Error.find("BadHud"), std::string::npos) << r.Error;
        EXPECT_NE(r.Error.find(c[1]), std::string::npos) << r.Error;
        EXPECT_EQ(W.ObjectCount(), objects);
    }
}

}  // namespace
