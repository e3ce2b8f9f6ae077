// The state-machine animator: the pose it applies, the frame its end event
// fires in (once), how it behaves under a paused clock, and the settings
// panel's open/close toggle built on its end events.
#include "tests/platform/engine/ui/UITestFixture.h"

using namespace Engine;
using KwTest::UITest;

namespace {

constexpr double kDt = 0.125;  // exact in binary: frame counts are exact

// Both states last 0.5 s, which is four steps of kDt, and move the same panel between y 400
// (closed) and y 0 (open). The tests read the panel's fields for the pose and Ends for the timing.
class AnimatorTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Anchor and pivot are both the top edge, so y 0 sits flush with the top of the screen and
        // y 400 lifts the 400-high panel just out of view.
        Panel = Node("Panel", {}, {.5f, 1}, {.5f, 1}, {.5f, 1}, {0, 0}, {600, 400});
        Panel->AddComponent<UIGroup>();
        Anim = CanvasObject->AddComponent<Animator>();
        AnimatorState& open = Anim->AddState("Open", 0.5f);
        open.Tracks.push_back(AnimationTrack::Of(Panel, AnimProperty::AnchoredPositionY, {{0, 400}, {0.5f, 0}}));
        // Alpha finishes at 0.25 s, half the clip, so the second half tests what a track does
        // after its last key.
        open.Tracks.push_back(AnimationTrack::Of(Panel, AnimProperty::Alpha, {{0, 0}, {0.25f, 1}}));
        AnimatorState& close = Anim->AddState("Close", 0.5f);
        close.Tracks.push_back(AnimationTrack::Of(Panel, AnimProperty::AnchoredPositionY, {{0, 0}, {0.5f, 400}}));
        // Each entry is the state name and the world's frame number, such as "Open@4". The count
        // runs on from the start of the test, so a second Play in one test reports higher numbers.
        Anim->OnClipEnd.AddListener(
            [this](const std::string& s) { Ends.push_back(s + "@" + std::to_string(W.FrameCount())); });
    }
    float PanelY() { return Panel->GetComponent<UINode>()->AnchoredPosition.y; }

    ObjectRef Panel;
    Ref<Animator> Anim;
    std::vector<std::string> Ends;
};

TEST_F(AnimatorTest, PlayAppliesThePoseNowAndTheEndFiresOnceOnTheFrameTheClipEnds) {
    Anim->Play("Open");
    EXPECT_FLOAT_EQ(PanelY(), 400) << "the first pose is applied at once";
    EXPECT_FLOAT_EQ(Panel->GetComponent<UIGroup>()->Alpha, 0);
    // Two steps make 0.25 s of 0.5, so y is halfway from 400 to 0.
    Step(2, kDt);
    EXPECT_FLOAT_EQ(PanelY(), 200);
    EXPECT_FLOAT_EQ(Anim->NormalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(Panel->GetComponent<UIGroup>()->Alpha, 1) << "a track shorter than its clip holds its last key";
    // 0.375 s is still short of the end; the fourth step reaches exactly 0.5.
    Step(1, kDt);
    EXPECT_TRUE(Ends.empty());
    Step(1, kDt);
    EXPECT_EQ(Ends, std::vector<std::string>{"Open@4"});
    EXPECT_FLOAT_EQ(PanelY(), 0);
    EXPECT_FALSE(Anim->IsPlaying());
    Step(10, kDt);
    EXPECT_EQ(Ends.size(), 1u) << "once, not every frame after";
    EXPECT_TRUE(Anim->IsInState("Open"));
}

TEST_F(AnimatorTest, ASixtiethOfASecondClipEndsOnItsLastFrameDespiteRounding) {
    Anim->Play("Close");
    // The default step is a sixtieth, which has no exact binary form. Thirty of them may add up to
    // slightly under 0.5, and a plain comparison could then end the clip on frame 31.
    Step(29);
    EXPECT_TRUE(Ends.empty());
    Step(1);
    EXPECT_EQ(Ends, std::vector<std::string>{"Close@30"});
}

TEST_F(AnimatorTest, APausedClockFreezesItUnlessItRunsOnRealTime) {
    struct Case {
        AnimatorUpdateMode Mode;
        size_t Ends;
    };
    // At time scale 0 the Normal animator gets no time in the first eight steps and ends in the
    // second eight. The UnscaledTime one ends in the first eight, and the count must then stay at
    // 1.
    for (const Case& c : {Case{AnimatorUpdateMode::Normal, 0}, Case{AnimatorUpdateMode::UnscaledTime, 1}}) {
        Ends.clear();
        W.SetTimeScale(0);
        Anim->UpdateMode = c.Mode;
        Anim->Play("Open");
        Step(8, kDt);
        EXPECT_EQ(Ends.size(), c.Ends) << static_cast<int>(c.Mode);
        W.SetTimeScale(1);
        Step(8, kDt);
        EXPECT_EQ(Ends.size(), 1u) << "the game clock running again finishes it";
    }
}

TEST_F(AnimatorTest, PlayedAtItsEndItShowsTheEndPoseAndReportsTheEndOnce) {
    // The second argument is a normalized start time, so 1 starts at the last key. The end is
    // reported by the next step and not inside Play, which would have logged frame 0.
    Anim->Play("Close", 1.0f);
    EXPECT_FLOAT_EQ(PanelY(), 400) << "shown closed with no animation";
    Step(1, kDt);
    EXPECT_EQ(Ends, std::vector<std::string>{"Close@1"});
    Step(4, kDt);
    EXPECT_EQ(Ends.size(), 1u);
}

TEST_F(AnimatorTest, AnInactiveAnimatorHoldsAndGoesOnWhenActiveAgain) {
    Anim->Play("Open");
    Step(2, kDt);
    CanvasObject->SetActive(false);
    // Eight steps are a full second, more than the 0.25 s left, so the clip would have ended here
    // if inactive time counted.
    Step(8, kDt);
    EXPECT_FLOAT_EQ(Anim->NormalizedTime(), 0.5f);
    EXPECT_TRUE(Ends.empty());
    CanvasObject->SetActive(true);
    Step(2, kDt);
    EXPECT_EQ(Ends.size(), 1u);
    // Destroying the animated node mid-clip leaves the animator harmless.
    Anim->Play("Close");
    W.Destroy(Panel);
    Step(8, kDt);
    // The clip runs to its end without its target: the second entry is the end of "Close".
    EXPECT_EQ(Ends.size(), 2u);
}

TEST_F(AnimatorTest, LoopsReportEachLoopAndNextChainsToTheFollowingState) {
    AnimatorState& blink = Anim->AddState("Blink", 0.25f);
    blink.Loop = true;
    Anim->Play("Blink");
    // A 0.25 s loop is two frames long, so six steps give three ends.
    Step(6, kDt);
    EXPECT_EQ(Ends, (std::vector<std::string>{"Blink@2", "Blink@4", "Blink@6"}));
    EXPECT_TRUE(Anim->IsPlaying());

    Ends.clear();
    Anim->FindState("Open")->Next = "Close";
    Anim->Play("Open");
    // "Open" starts at frame 6 and ends at 10; "Close" follows without a Play call and ends four
    // frames later at 14. No "Blink" entry appears, since Play replaced the loop.
    Step(8, kDt);
    EXPECT_EQ(Ends, (std::vector<std::string>{"Open@10", "Close@14"}));
    EXPECT_FLOAT_EQ(PanelY(), 400);
}

TEST_F(AnimatorTest, AnUnknownStateIsReportedAndChangesNothing) {
    ScopedLogCapture capture;
    Anim->Play("Close", 1.0f);
    Anim->Play("Opne");
    EXPECT_TRUE(Anim->IsInState("Close"));
    EXPECT_TRUE(capture.ContainsSubstring("no state \"Opne\""));
}

// The settings panel's toggle: a click plays "Open" or "Close", clicks are
// ignored until the animation's end event.
class SettingsToggle : public Component {
public:
    Ref<Animator> Anim;
    bool Closed = true, Animating = false;
    // Closed flips when the animation starts, so until the end event it names the state being
    // moved to. Animating keeps a second click from acting on that early value.
    void Click() {
        if (Animating) return;
        Anim->Play(Closed ? "Open" : "Close");
        Closed = !Closed;
        Animating = true;
    }

protected:
    void Awake() override {
        Anim = GetComponent<Animator>();
        // The listener holds a Ref and not a plain this, because the animator's list can outlive
        // the toggle; the check then turns a late event into nothing.
        Anim->OnClipEnd.AddListener([self = RefTo<SettingsToggle>()](const std::string&) {
            if (self) self->Animating = false;
        });
    }
};

TEST_F(AnimatorTest, EndEventsDriveAnOpenCloseToggle) {
    auto toggle = CanvasObject->AddComponent<SettingsToggle>();
    toggle->Click();
    Step(1, kDt);
    toggle->Click();  // ignored: still opening
    EXPECT_TRUE(Anim->IsInState("Open"));
    // One step before the ignored click and three after it make the four that "Open" needs, so
    // that click neither restarted nor delayed the clip.
    Step(3, kDt);
    EXPECT_FALSE(toggle->Animating);
    toggle->Click();
    EXPECT_TRUE(Anim->IsInState("Close"));
    Step(4, kDt);
    EXPECT_FLOAT_EQ(PanelY(), 400);
    EXPECT_EQ(Ends.size(), 2u);
}

}  // namespace
