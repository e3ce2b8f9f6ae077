// Pointer routing: the topmost receiver gets the press, a click needs the
// release on the same receiver, drags stay with the pressed receiver, popups
// block the touch surface under them, and what is hidden receives nothing.
#include <stdexcept>

#include "tests/platform/engine/ui/UITestFixture.h"

using namespace Engine;
using KwTest::Recorder;
using KwTest::UITest;
using Strings = std::vector<std::string>;

namespace {

// The game's layout in small: a transparent full-screen touch surface under
// everything, a popup layer above it.
class PointerTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Created before the popup layer, so it lies under it and under every object the tests add
        // later. Its image has alpha 0 and still takes presses, unlike a receiver faded out by a
        // group.
        Pad = Receiver(Full("TouchPad"), 0.0f);
        Popup = Full("Popup")->AddComponent<PopupLayer>();
    }
    Ref<Recorder> Pad;
    Ref<PopupLayer> Popup;
};

TEST_F(PointerTest, EventsArriveInTheInputStepOfTheNextFrame) {
    // Press and Release only queue input; the handlers run inside Step, which is why the log is
    // still empty before it.
    Press(500, 500);
    Release(500, 500);
    EXPECT_TRUE(Log->empty());
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"TouchPad:down", "TouchPad:up", "TouchPad:click"}))
        << "a press and release queued in one frame are a tap in that frame";
}

TEST_F(PointerTest, TheTopmostReceiverUnderThePointGetsThePress) {
    // A covers 100 to 300 and B 200 to 400 on both axes. So 250 is in both, 150 only in A, 350
    // only in B, and 700 falls through to the touch pad.
    ObjectRef a = Box("A", 100, 100, 200, 200);
    ObjectRef b = Box("B", 200, 200, 200, 200);  // later sibling: drawn over A
    Receiver(a);
    Receiver(b);
    struct Case {
        glm::vec2 At;
        const char* Expected;
    };
    for (const Case& c : {Case{{250, 250}, "B:down"}, Case{{150, 150}, "A:down"}, Case{{350, 350}, "B:down"},
                          Case{{700, 700}, "TouchPad:down"}}) {
        Press(c.At.x, c.At.y);
        // The release ends the press so the next case starts with a free pointer. It adds entries
        // of its own, so only the front of the log is compared.
        Release(c.At.x, c.At.y);
        Step();
        const Strings log = TakeLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.Expected) << "press at " << c.At.x << "," << c.At.y;
    }
    // Moving A to the end of its siblings puts it on top.
    a->GetTransform().SetSiblingIndex(b->GetTransform().SiblingIndex());
    // Raycast answers at once from the current hierarchy, with no press or Step needed.
    EXPECT_EQ(EventSystem::Raycast(W, {250, 250}), a);
}

TEST_F(PointerTest, AClickNeedsThePressAndTheReleaseOnTheSameReceiver) {
    ObjectRef button = Box("Button", 100, 100, 200, 100);
    // The button covers x 100 to 300 and y 100 to 200, so (150, 150) and (250, 180) are on it and
    // (600, 600) is on the touch pad.
    auto b = button->AddComponent<UIButton>();
    button->AddComponent<UIImage>();
    int clicks = 0;
    b->OnClick.AddListener([&clicks] { ++clicks; });
    struct Case {
        const char* Name;
        glm::vec2 Down, Up;
        int Clicks;
    };
    for (const Case& c :
         {Case{"on the button", {150, 150}, {250, 180}, 1}, Case{"slid off the button", {150, 150}, {600, 600}, 0},
          Case{"slid onto the button", {600, 600}, {150, 150}, 0}}) {
        clicks = 0;
        Press(c.Down.x, c.Down.y);
        // The press gets a frame of its own; with the release in the same frame, IsPressed could
        // not be seen as true.
        Step();
        // (150, 150) is the one press point in the table that lies on the button, so the expected
        // value follows from it.
        EXPECT_EQ(b->IsPressed(), c.Down == glm::vec2(150, 150)) << c.Name;
        Move(c.Up.x, c.Up.y);
        Release(c.Up.x, c.Up.y);
        Step();
        EXPECT_EQ(clicks, c.Clicks) << c.Name;
        // The pressed state must end even when the release lands elsewhere, or the button would
        // stay down after a slide off it.
        EXPECT_FALSE(b->IsPressed()) << c.Name;
    }
}

TEST_F(PointerTest, DragsAndTheReleaseFollowThePressedReceiverWhereverTheFingerGoes) {
    auto a = Receiver(Box("A", 0, 0, 300, 300));
    Receiver(Box("B", 600, 600, 300, 300));
    Press(100, 100);
    // A 3-pixel move gives no begin or drag event, so a slightly shaky tap does not turn into a
    // drag.
    Move(103, 100);  // under the drag threshold
    Step();
    EXPECT_EQ(TakeLog(), Strings{"A:down"});
    // The first move past the threshold raises both begin and drag, so two moves give one begin
    // and two drags.
    Move(700, 700);  // over B now
    Move(710, 720);
    Release(710, 720);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"A:begin", "A:drag", "A:drag", "A:up", "A:end"}))
        << "B gets nothing, and A no click since the release was not on it";
    // Events holds the data behind the log lines in the same order. The last three are drag, up
    // and end, so size - 3 is the second drag, with a delta of (710 - 700, 720 - 700).
    const PointerEventData& last = a->Events.back();
    EXPECT_EQ(last.PressPosition, glm::vec2(100, 100));
    EXPECT_EQ(last.Position, glm::vec2(710, 720));
    EXPECT_EQ(a->Events[a->Events.size() - 3].Delta, glm::vec2(10, 20)) << "delta of the second drag";
    EXPECT_FALSE(EventSystem::IsPressed(W));
    EXPECT_EQ(EventSystem::PointerPosition(W), glm::vec2(710, 720)) << "the last position stays readable";
}

TEST_F(PointerTest, APopupBlocksTheTouchSurfaceUntilItIsCleared) {
    ObjectRef screen = Full("Screen", Popup->ObjectHandle());
    // Kept so the end of the test can check that the Ref turns false once the screen is destroyed.
    auto shield = Receiver(screen, 0.3f);
    Press(500, 500);
    Release(500, 500);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"Screen:down", "Screen:up", "Screen:click"}));

    // Cleared this frame: it still blocks until the end of the frame.
    Popup->Clear();
    EXPECT_EQ(EventSystem::Raycast(W, {500, 500}), screen);
    // The cleared screen goes away during this frame, so a press queued after it reaches the touch
    // pad.
    Step();
    Press(500, 500);
    Step();
    EXPECT_EQ(TakeLog(), Strings{"TouchPad:down"});
    EXPECT_FALSE(shield);
}

// Hide is a plain function pointer, so the case lambdas can't capture anything and must work on
// the two arguments.
struct HiddenCase {
    const char* Name;
    void (*Hide)(GameObject& screen, UIImage& image);
};

class HiddenReceivers : public PointerTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenReceivers, PassThePressToTheTouchSurface) {
    ObjectRef screen = Full("Screen", Popup->ObjectHandle());
    Receiver(screen);
    // Hide runs after Receiver has set the screen up, so each case turns off something that would
    // otherwise have caught the press.
    GetParam().Hide(*screen, *screen->GetComponent<UIImage>());
    Press(500, 500);
    Step();
    EXPECT_EQ(TakeLog(), Strings{"TouchPad:down"}) << GetParam().Name;
}

// The first three cases act on the object or its group and the next two on the image itself. Each
// must let the press through to what lies below, and not merely swallow it.
INSTANTIATE_TEST_SUITE_P(
    Pointer, HiddenReceivers,
    ::testing::Values(
        HiddenCase{"inactive", [](GameObject& s, UIImage&) { s.SetActive(false); }},
        HiddenCase{"faded out by its group", [](GameObject& s, UIImage&) { s.AddComponent<UIGroup>()->Alpha = 0.0f; }},
        HiddenCase{"group lets pointers through",
                   [](GameObject& s, UIImage&) { s.AddComponent<UIGroup>()->BlocksPointer = false; }},
        HiddenCase{"image not a raycast target", [](GameObject&, UIImage& i) { i.RaycastTarget = false; }},
        HiddenCase{"image disabled", [](GameObject&, UIImage& i) { i.SetEnabled(false); }},
        HiddenCase{"squeezed to nothing",
                   [](GameObject& s, UIImage&) {
                       // A zero scale leaves a rect with no area, so no point is inside it.
                       s.GetComponent<UINode>()->Scale = {0, 0};
                   }}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(PointerTest, PressesReachTheButtonThroughItsCaptionAndArtwork) {
    ObjectRef button = Box("Reset", 100, 100, 200, 100);
    // The button object has no image of its own. The press hits the child "Art" and is passed up
    // to the nearest ancestor that handles it.
    auto b = button->AddComponent<UIButton>();
    int clicks = 0;
    b->OnClick.AddListener([&clicks] { ++clicks; });
    Full("Art", button)->AddComponent<UIImage>();                     // a child image catches the press
    Full("Caption", button)->AddComponent<UIText>()->Text = "RESET";  // labels let it through
    Press(150, 150);
    Release(150, 150);
    Step();
    EXPECT_EQ(clicks, 1);
    // The press was handled by the button alone; an entry here would mean a tap on a button also
    // acts on the game underneath.
    EXPECT_TRUE(Log->empty()) << "the touch surface below never heard of it";
}

TEST_F(PointerTest, ButtonsThatAreNotInteractableDoNotClickButStillBlock) {
    ObjectRef panel = Full("Panel");
    ObjectRef button = Box("Skip", 100, 100, 200, 100, panel);
    button->AddComponent<UIImage>();
    auto b = button->AddComponent<UIButton>();
    int clicks = 0;
    b->OnClick.AddListener([&clicks] { ++clicks; });
    // One full tap in one frame at a point inside the button, reused for each of the three
    // settings below.
    auto tap = [&] {
        Press(150, 150);
        Release(150, 150);
        Step();
    };
    b->Interactable = false;
    tap();
    // Turned back on so that the second tap is refused because of the parent group alone.
    b->Interactable = true;
    auto group = panel->AddComponent<UIGroup>();
    group->Interactable = false;
    tap();
    EXPECT_EQ(clicks, 0);
    // Taps on a disabled button stop there. If they passed through, the touch pad would have
    // logged them.
    EXPECT_TRUE(Log->empty());
    group->Interactable = true;
    // With both flags on again the same tap clicks, which shows the earlier zero came from the
    // flags and not from a missed position.
    tap();
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, AFailingListenerIsLoggedAndTheOthersStillRun) {
    ScopedLogCapture capture;
    ObjectRef button = Box("Next", 100, 100, 200, 100);
    button->AddComponent<UIImage>();
    auto b = button->AddComponent<UIButton>();
    int later = 0;
    // Added before the counting listener, so later can only reach 1 if the list goes on after the
    // exception. The exception must not leave Step either.
    b->OnClick.AddListener([] { throw std::runtime_error("boom"); });
    b->OnClick.AddListener([&later] { ++later; });
    Press(150, 150);
    Release(150, 150);
    Step();
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(capture.ContainsSubstring("boom"));
    // The log line carries the button's object name, so a failing handler can be traced to its
    // screen.
    EXPECT_TRUE(capture.ContainsSubstring("Next"));
}

TEST_F(PointerTest, AReceiverGoneBeforeTheReleaseGetsNothingMore) {
    ObjectRef a = Box("A", 0, 0, 300, 300);
    Receiver(a);
    Press(100, 100);
    Step();
    // The receiver disappears between press and release. The release is dropped and not handed to
    // the touch pad, which would have logged an "up" it had no "down" for.
    a->SetActive(false);
    Release(100, 100);
    Step();
    EXPECT_EQ(TakeLog(), Strings{"A:down"});

    // Destroyed by its own press handler (a screen that closes itself).
    class SelfClosing : public Component, public IPointerDownHandler {
    public:
        // The object is destroyed while its own event is being delivered, with a move and a
        // release still queued behind it. Those must find the receiver gone without using it.
        void OnPointerDown(const PointerEventData&) override { GetWorld().Destroy(ObjectHandle()); }
    };
    ObjectRef b = Box("B", 400, 400, 300, 300);
    b->AddComponent<UIImage>();
    b->AddComponent<SelfClosing>();
    Press(500, 500);
    Move(600, 600);
    Release(600, 600);
    Step();
    EXPECT_FALSE(b);
    // A second press shows the pointer is not stuck on the destroyed receiver. SelfClosing writes
    // no log, so the only entry is the touch pad's.
    Press(500, 500);
    Step();
    EXPECT_EQ(TakeLog(), Strings{"TouchPad:down"});
}

TEST_F(PointerTest, PointersAreTrackedApart) {
    auto a = Receiver(Box("A", 0, 0, 300, 300));
    Receiver(Box("B", 600, 600, 300, 300));
    // The last argument is the pointer's id. Both fingers go down in one frame, and lifting finger
    // 1 must leave finger 0 pressed on A.
    Press(100, 100, 0);
    Press(700, 700, 1);
    Release(700, 700, 1);
    Step();
    EXPECT_TRUE(EventSystem::IsPressed(W, 0));
    EXPECT_FALSE(EventSystem::IsPressed(W, 1));
    EXPECT_EQ(EventSystem::PressReceiver(W, 0), a->ObjectHandle());
    Release(100, 100, 0);
    Step();
    // The log was not taken after the first Step, so it covers both frames in order.
    EXPECT_EQ(TakeLog(), (Strings{"A:down", "B:down", "B:up", "B:click", "A:up", "A:click"}));
}

TEST_F(PointerTest, APositionThatIsNotANumberIsDropped) {
    ScopedLogCapture capture;
    // Comparisons with NaN are false, so such a position could slip past bounds tests; it is
    // dropped with one warning and starts no press.
    Press(std::nanf(""), 10);
    Step();
    EXPECT_TRUE(Log->empty());
    EXPECT_FALSE(EventSystem::IsPressed(W));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
}

}  // namespace
