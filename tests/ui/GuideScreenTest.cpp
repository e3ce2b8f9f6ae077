// The tutorial guide: the hand of level 1, the timed texts of the second
// guide level, their fades on the player's lifts and drops, and calls that
// reach a guide after it has gone.
#include "UIFixture.h"
#include "puzzle/Rope.h"
#include "puzzle/Stage.h"

using namespace UITest;

namespace {

class Guide : public GameSceneTest {
protected:
    float AlphaOf(const std::string& name) const {
        const Engine::UISnapshot s = Snap();
        const Engine::UIDrawItem* item = s.Find(name);
        // A missing item gives -1, not 0, so a picture that was never created cannot pass for one
        // that has faded out.
        return item ? item->Alpha : -1.0f;
    }
    glm::vec2 HandAt() const { return Ui->GuideScreen->Hand->AnchoredPosition; }
    // The contact tracker stops listening to the solver, so the test decides
    // which ropes touch.
    void TakeOverContacts() {
        // Without this the tracker could rewrite the list between steps and undo what the test has
        // set. The list is also cleared, so a test starts with no rope touching.
        Tracker->SetEnabled(false);
        Tracker->CollidingRope.clear();
    }
    // Call TakeOverContacts first. One entry is enough, as the guide asks only whether any contact
    // is left; clearing first keeps repeated calls from piling up entries.
    void Touching(bool touching) {
        Tracker->CollidingRope.clear();
        if (touching) Tracker->CollidingRope.push_back(Game->Stage->Ropes.at(0)->SimulatedRope());
    }
};

TEST_F(Guide, LevelOneLiftSwapsThePicturesAndMovesTheHandOnceForAll) {
    Start(1);
    auto guide = Ui->GuideScreen;
    ASSERT_TRUE(guide);
    EXPECT_TRUE(Shows("FirstLeftGuide"));
    EXPECT_FALSE(Shows("FirstRightGuide"));
    EXPECT_FALSE(Shows("TextImage1"));
    EXPECT_FALSE(Shows("TextImage2"));
    EXPECT_FALSE(Shows("Arrow"));
    EXPECT_EQ(HandAt(), guide->FirstHandPoint1->AnchoredPosition);

    Ui->OnHandleClick();  // as the controller does when a press lifted a handle
    EXPECT_FALSE(Shows("FirstLeftGuide"));
    EXPECT_TRUE(Shows("FirstRightGuide"));
    EXPECT_EQ(HandAt(), guide->FirstHandPoint2->AnchoredPosition);
    // A second lift must not swap the pictures back or move the hand on.
    Ui->OnHandleClick();
    EXPECT_TRUE(Shows("FirstRightGuide"));
    EXPECT_EQ(HandAt(), guide->FirstHandPoint2->AnchoredPosition);

    // A drop on level 1 is noted; the second guide's pictures stay hidden.
    Ui->OnHandleRelease();
    Seconds(1.0);
    EXPECT_TRUE(guide->HasReleasedHandle());
    EXPECT_FALSE(Shows("TextImage2"));
    EXPECT_FALSE(Shows("Arrow"));
}

// The cards never cover the progress bar, the undo and hint buttons or each other.
void CardsHangBelowTheBar(const Engine::UISnapshot& s, glm::ivec2 screen) {
    // Sizes follow the screen's height: 1920 px gives 3 px per dp, and 1080 px gives 1.6875.
    const float dp = float(screen.y) / 640.0f;
    const Engine::UIDrawItem* bar = s.Find("GameScreen/Progress/CurrLevel");
    const Engine::UIDrawItem* one = s.Find("TextImage1");
    const Engine::UIDrawItem* two = s.Find("TextImage2");
    const Engine::UIDrawItem* arrow = s.Find("Arrow");
    const Engine::UIDrawItem* undo = s.Find("GameScreen/PlayAids/UndoButton");
    const Engine::UIDrawItem* hint = s.Find("GameScreen/PlayAids/HintButton");
    // The pointers are used below, so a missing item has to end the check here. It ends only this
    // helper, not the test that called it.
    ASSERT_TRUE(bar && one && two && arrow && undo && hint);
    // Half a pixel is allowed for rounding. In portrait the gap is 48 px, so 47.5 passes; in
    // landscape it is 27 px, so 26.5 does.
    const float gap = 16.0f * dp - 0.5f;
    // Y grows upwards and Rect.Y is the lower edge, so the free space is the upper item's Y less
    // the top of the lower one.
    EXPECT_GE(bar->Rect.Y - (one->Rect.Y + one->Rect.Height), gap) << "first card under the bar";
    for (const Engine::UIDrawItem* button : {undo, hint})
        EXPECT_GE(button->Rect.Y - (one->Rect.Y + one->Rect.Height), gap) << "first card under the undo and hint";
    EXPECT_GE(one->Rect.Y - (two->Rect.Y + two->Rect.Height), gap) << "second card under the first";
    EXPECT_GE(two->Rect.Y - (arrow->Rect.Y + arrow->Rect.Height), gap) << "the arrow under the cards";
    for (const Engine::UIDrawItem* card : {one, two}) {
        EXPECT_GE(card->Rect.X, 0.0f);
        EXPECT_LE(card->Rect.X + card->Rect.Width, float(screen.x));
    }
}

TEST_F(Guide, CardsHangBelowTheProgressBarOneUnderAnotherInPortrait) {
    Engine::Device::SetScreenSize(1080, 1920);
    Start(7);
    Seconds(2.6);  // both texts and the arrow faded in
    CardsHangBelowTheBar(Snap(), {1080, 1920});
}

TEST_F(Guide, CardsHangBelowTheProgressBarOneUnderAnotherInLandscape) {
    Engine::Device::SetScreenSize(1920, 1080);
    Start(7);
    Seconds(2.6);
    CardsHangBelowTheBar(Snap(), {1920, 1080});
}

TEST_F(Guide, TheUiReportsTheCardsLowestEdgeForTheFramingEvenOnceTheyFade) {
    Engine::Device::SetScreenSize(1280, 720);
    Start(7);
    Seconds(2.6);
    const Engine::UISnapshot s = Snap();
    const Engine::UIDrawItem* second = s.Find("TextImage2");
    ASSERT_TRUE(second);
    // The lower edge of a rectangle is its Y, so the reported value must match the second card's
    // Y.
    EXPECT_NEAR(Ui->CardsBottomPx(), second->Rect.Y, 0.5f) << "the lower card is the second one";
    Ui->OnHandleClick();  // the first card fades; the stage must not move
    Seconds(1.0);
    EXPECT_NEAR(Ui->CardsBottomPx(), second->Rect.Y, 0.5f);
    Engine::Device::SetScreenSize(1080, 1920);
}

// Follows the intro by time. Text 1 is there from the start, text 2 is partly in after 1.0 s, and
// by 2.5 s both text 2 and the arrow are full. A lift then takes away only the first text.
TEST_F(Guide, TheSecondGuideFadesItsTextsInOneAfterAnotherAndTheFirstOutOnALift) {
    Start(7);
    ASSERT_TRUE(Ui->GuideScreen);
    EXPECT_FALSE(Shows("Hand"));
    EXPECT_FALSE(Shows("FirstLeftGuide"));
    EXPECT_FLOAT_EQ(AlphaOf("TextImage1"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 0.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 0.0f);
    Seconds(1.0);
    // Both bounds matter: above 0 shows that the fade has begun, below 1 that it has not jumped to
    // the end.
    EXPECT_GT(AlphaOf("TextImage2"), 0.0f);
    EXPECT_LT(AlphaOf("TextImage2"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 0.0f) << "the arrow waits for text 2";
    Seconds(1.5);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2Caption"), 1.0f) << "a picture's caption fades with it";

    Ui->OnHandleClick();
    Seconds(0.7);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage1"), 0.0f);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 1.0f) << "text 2 waits for a drop";
}

TEST_F(Guide, ADropWithTheRopesFreeDuringTheIntroEndsTheSequenceForGood) {
    Start(7);
    // Leaves the contact list empty, so the drop below finds the ropes free.
    TakeOverContacts();
    Seconds(0.5);  // text 2 is fading in
    ASSERT_GT(AlphaOf("TextImage2"), 0.0f);
    Ui->OnHandleRelease();
    // Checked without a step in between: the drop itself ends the sequence, not a later poll.
    EXPECT_FALSE(Ui->GuideScreen->IsSecondGuideRunning());
    // The whole intro is done within 2.5 s, so four seconds would expose a fade-in or an arrow
    // that was still pending.
    Seconds(4.0);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 0.0f) << "the fade-in it interrupted must not win afterwards";
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 0.0f) << "the arrow never came";
}

TEST_F(Guide, ADropWhileRopesTouchWaitsForTheLastContactToEnd) {
    Start(7);
    TakeOverContacts();
    Touching(true);
    // Lets the intro finish first, so the drop meets a fully shown text and arrow.
    Seconds(2.5);
    Ui->OnHandleRelease();
    Seconds(1.0);
    // One second after the drop everything still stands, because a rope is touching. The drop is
    // remembered, though: no second one is made before the guide fades out.
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 1.0f);
    EXPECT_FALSE(GuideScreen::HasNoCollding());
    Touching(false);
    EXPECT_TRUE(GuideScreen::HasNoCollding());
    // Allows 0.65 s from the last contact to the end of the fade.
    Seconds(0.1 + 0.05 + 0.5);
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 0.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 0.0f);
    EXPECT_FALSE(Ui->GuideScreen->IsSecondGuideRunning());
}

// The contact list is empty throughout, so the missing drop is the only thing that keeps the guide
// running.
TEST_F(Guide, WithoutADragAndDropTheSecondGuideKeepsWatching) {
    Start(7);
    TakeOverContacts();
    Ui->OnHandleClick();  // a tap-and-tap move lifts, but never drops
    Seconds(5.0);
    EXPECT_TRUE(Ui->GuideScreen->IsSecondGuideRunning());
    EXPECT_FLOAT_EQ(AlphaOf("TextImage2"), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf("Arrow"), 1.0f);
}

TEST_F(Guide, CallsThatReachAGuideAfterItHasGoneChangeNothing) {
    Start(1);
    // A second handle to the same guide. Once the guide is destroyed it tests false, yet it still
    // equals the manager's handle, so comparing handles says nothing about whether the guide is
    // alive.
    const Engine::Ref<GuideScreen> old = Ui->GuideScreen;
    Game->GameSuccess();
    Step();
    ASSERT_FALSE(old);
    EXPECT_TRUE(Ui->GuideScreen == old) << "the manager keeps the handle";
    EXPECT_FALSE(Ui->HasGuideScreen());
    // These go through the manager, whose handle now points to a destroyed guide; they must pass
    // without effect and open no popup.
    Ui->OnHandleClick();
    Ui->OnHandleRelease();
    Step();
    EXPECT_EQ(PopupCount(), 0u);

    // A guide torn down in the frame of the call ignores it as well.
    Game->Restart();
    Step();
    auto fresh = Ui->GuideScreen;
    ASSERT_TRUE(fresh);
    // Destruction waits for the end of the frame, so the call on the next line still reaches a
    // living guide. Only after the following Step does `fresh` test false.
    Game->Restart();  // clears the layer: `fresh` goes at the end of this frame
    fresh->OnHandleClick();
    EXPECT_TRUE(fresh->Object().GetTransform().Find("FirstRightGuide")->ActiveSelf())
        << "still alive this frame, so it does react";
    Step();
    EXPECT_FALSE(fresh);
    // The click went to the old guide, so the one built by the restart must still show its first
    // picture.
    EXPECT_TRUE(Shows("FirstLeftGuide")) << "the newest guide starts over";
}

TEST_F(Guide, NothingInTheGuideTakesThePressesMeantForThePuzzle) {
    Start(1);
    for (const Engine::UIDrawItem& item : Snap().Items) {
        if (item.Path.find("/GuideScreen") != std::string::npos) {
            EXPECT_FALSE(item.RaycastTarget) << item.Path;
        }
    }
    const glm::vec2 p{540, 900};
    Engine::EventSystem::QueuePress(W, p);
    Step();
    // The press goes through the event system instead of straight to the controller, so this also
    // fails if the guide's items let it pass but something else takes it.
    EXPECT_TRUE(Game->IsPressed());
}

}  // namespace
