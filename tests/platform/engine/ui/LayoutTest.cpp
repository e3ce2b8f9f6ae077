// Where nodes land on the screen: anchors, pivots, offsets, nesting with
// scale, reference-resolution canvases and the safe area of a notched phone;
// and what the snapshot shows, in which order.
#include <cmath>

#include "tests/platform/engine/ui/UITestFixture.h"

using namespace Engine;
using KwTest::UITest;

namespace {

// Rects are in screen pixels, measured from the bottom left with y going up. The tolerance covers
// float rounding in the anchor and scale arithmetic.
void ExpectRect(const UIRect& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.X, x, 1e-3) << what;
    EXPECT_NEAR(r.Y, y, 1e-3) << what;
    EXPECT_NEAR(r.Width, w, 1e-3) << what;
    EXPECT_NEAR(r.Height, h, 1e-3) << what;
}

// Size is added to the span between the anchors, so it is the plain size only where they coincide.
// For the bottom bar, 1080 - 100 gives a width of 980, and centring it on 540 gives x 50. For the
// top right case the pivot lands at (1060, 1890), and taking off 100 x 50 gives the origin (960,
// 1840).
struct LayoutCase {
    const char* Name;
    glm::vec2 AnchorMin, AnchorMax, Pivot, Pos, Size;
    UIRect Expected;
};

class Layout : public UITest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, NodeLandsWhereItsAnchorsPivotAndOffsetsSay) {
    const LayoutCase& c = GetParam();
    ObjectRef o = Node("N", {}, c.AnchorMin, c.AnchorMax, c.Pivot, c.Pos, c.Size);
    // The case name goes into the message because the generated test names are only indexes.
    ExpectRect(o->GetComponent<UINode>()->ScreenRect(), c.Expected.X, c.Expected.Y, c.Expected.Width, c.Expected.Height,
               c.Name);
}

// Screen 1080 x 1920, one unit a pixel.
INSTANTIATE_TEST_SUITE_P(
    Anchors, Layout,
    ::testing::Values(
        LayoutCase{"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
        LayoutCase{"top right corner, pivot at its own top right",
                   {1, 1},
                   {1, 1},
                   {1, 1},
                   {-20, -30},
                   {100, 50},
                   {960, 1840, 100, 50}},
        LayoutCase{"pivot off centre moves the rect, not the anchor",
                   {.5f, .5f},
                   {.5f, .5f},
                   {0, 0},
                   {0, 0},
                   {200, 100},
                   {540, 960, 200, 100}},
        LayoutCase{"bottom bar stretched across, inset by a negative size",
                   {0, 0},
                   {1, 0},
                   {.5f, 0},
                   {0, 50},
                   {-100, 80},
                   {50, 50, 980, 80}},
        LayoutCase{"stretched both ways, inset 10 left, 20 bottom, 30 right, 40 top",
                   {0, 0},
                   {1, 1},
                   {.5f, .5f},
                   {-10, -10},
                   {-40, -60},
                   {10, 20, 1040, 1860}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(UITest, OffsetsMoveOneCornerAndKeepTheOther) {
    // The notch rule lowers a top-anchored bar's upper edge by 44 units.
    ObjectRef bar = Node("Bar", {}, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 120});
    auto n = bar->GetComponent<UINode>();
    // Taken before the change, so the later check proves that setting one corner did not move the
    // other. For this bar it is (0, -120).
    const glm::vec2 min = n->OffsetMin();
    // Only y is lowered; x is read back so the stretched width stays. The bar's lower edge remains
    // at 1920 - 120 = 1800 and its height shrinks from 120 to 76.
    n->SetOffsetMax({n->OffsetMax().x, n->OffsetMax().y - 44});
    EXPECT_EQ(n->OffsetMax(), glm::vec2(0, -44));
    EXPECT_EQ(n->OffsetMin(), min);
    ExpectRect(n->ScreenRect(), 0, 1800, 1080, 76, "top bar lowered by 44");
}

TEST_F(UITest, ChildrenLayOutInsideAScaledParent) {
    // 400 x 400 in the middle, drawn at half size about its centre.
    ObjectRef panel = Node("Panel", {}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 400});
    // The scale works about the pivot at (540, 960), so the 400 square is drawn as 200 and starts
    // at (440, 860).
    panel->GetComponent<UINode>()->Scale = {0.5f, 0.5f};
    ObjectRef fill = Full("Fill", panel);
    ObjectRef dot = Node("Dot", panel, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 0}, {100, 100});
    ExpectRect(panel->GetComponent<UINode>()->ScreenRect(), 440, 860, 200, 200, "panel");
    ExpectRect(fill->GetComponent<UINode>()->ScreenRect(), 440, 860, 200, 200, "child filling the panel");
    // Offset and size both shrink with the parent: 100 units become 50 pixels, so the centre is
    // (590, 960) and the 50-pixel square starts at (565, 935).
    ExpectRect(dot->GetComponent<UINode>()->ScreenRect(), 565, 935, 50, 50, "child offset inside the panel");
    // A plain object between two nodes passes the rect through.
    ObjectRef group = W.CreateObject("Group", panel);
    ObjectRef inner = Full("Inner", group);
    ExpectRect(inner->GetComponent<UINode>()->ScreenRect(), 440, 860, 200, 200, "through a plain object");
}

TEST_F(UITest, SafeAreaKeepsAHudBelowTheNotchWhileBackgroundsFillTheScreen) {
    Device::SetScreenSize(1125, 2436);
    // The area runs from y 102 to 102 + 2202 = 2304, and 2436 - 2304 leaves the 132 pixels of
    // notch.
    Device::SetSafeArea({0, 102, 1125, 2202});  // 132 pixels of notch on top, 102 at the bottom
    ObjectRef bg = Full("Background");
    ObjectRef safe = Full("Safe");
    safe->GetComponent<UINode>()->FitSafeArea = true;
    // As a child of the safe node, the bar anchors to that node's top at 2304 and not to the
    // screen's. Being 100 high, it starts at 2204.
    ObjectRef top = Node("TopBar", safe, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 100});
    ExpectRect(bg->GetComponent<UINode>()->ScreenRect(), 0, 0, 1125, 2436, "background");
    ExpectRect(safe->GetComponent<UINode>()->ScreenRect(), 0, 102, 1125, 2202, "safe node");
    ExpectRect(top->GetComponent<UINode>()->ScreenRect(), 0, 2204, 1125, 100, "bar under the notch");

    // Authored for 1080 x 1920 and matched on width: the bar grows with the
    // screen but its top still stops at the notch.
    TheCanvas->ReferenceResolution = {1080, 1920};
    // About 1.0417. Matching on height would have given 2436 / 1920, about 1.27, so the two rules
    // can't be mistaken for each other here.
    const float k = 1125.0f / 1080.0f;
    EXPECT_NEAR(TheCanvas->ScaleFactor(), k, 1e-5);
    const UIRect r = top->GetComponent<UINode>()->ScreenRect();
    // The safe area is given in pixels and must not be scaled with the canvas: the top edge stays
    // at 2304 while the bar's height grows to about 104.17.
    EXPECT_NEAR(r.Y + r.Height, 2304, 1e-2);
    EXPECT_NEAR(r.Height, 100 * k, 1e-2);
    EXPECT_NEAR(r.Width, 1125, 1e-2);

    // A safe area reported past the screen's edge is clipped to the screen.
    Device::SetSafeArea({-10, 0, 1200, 2500});
    // The reported area spans x -10 to 1190 and y 0 to 2500; its overlap with the screen is the
    // whole 1125 x 2436.
    ExpectRect(safe->GetComponent<UINode>()->ScreenRect(), 0, 0, 1125, 2436, "clipped safe area");
}

TEST_F(UITest, ScreenSizeChangesLayOutAgainAtOnce) {
    ObjectRef o = Node("Corner", {}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
    Device::SetScreenSize(1920, 1080);
    // No Step comes between the size change and this read, so the rect can't depend on a frame
    // having run. The corner is now (1920, 1080), and taking off 100 each way gives (1820, 980).
    ExpectRect(o->GetComponent<UINode>()->ScreenRect(), 1820, 980, 100, 100, "after rotation");
}

TEST_F(UITest, SnapshotListsWhatIsDrawnInDrawOrderWithOpacityAndText) {
    ObjectRef back = Full("Back");
    back->AddComponent<UIImage>()->Sprite = "bg";
    ObjectRef screen = Full("Screen");
    // Screen carries a group but no image or text, so it affects its children's opacity without
    // becoming an item itself.
    auto group = screen->AddComponent<UIGroup>();
    group->Alpha = 0.5f;
    ObjectRef label = Box("Label", 10, 20, 300, 40, screen);
    auto text = label->AddComponent<UIText>();
    text->Text = "Level 5\nCompleted";
    text->Color.a = 0.5f;
    ObjectRef hidden = Box("Hidden", 0, 0, 10, 10, screen);
    hidden->AddComponent<UIText>()->Text = "never";
    // Two ways of not being drawn are covered: here the whole object is inactive, while "Off"
    // below stays active and only its image is disabled.
    hidden->SetActive(false);
    ObjectRef off = Box("Off", 0, 0, 10, 10, screen);
    off->AddComponent<UIImage>()->SetEnabled(false);
    // A canvas with a higher sort order is drawn over the first even though
    // it comes first among the roots.
    ObjectRef overlay = W.CreateObject("Overlay");
    overlay->AddComponent<Canvas>()->SortOrder = 5;
    // Being first among the roots makes hierarchy order and sort order disagree, so finding Veil
    // last proves that SortOrder decides between canvases.
    overlay->GetTransform().SetSiblingIndex(0);
    ObjectRef veil = W.CreateObject("Veil", overlay);
    veil->AddComponent<UINode>();
    veil->AddComponent<UIImage>()->Color.a = 0.0f;

    const UISnapshot s = UI::Snapshot(W);
    // Back, Label and Veil. This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(s.Items.size(), 3u);
    EXPECT_EQ(s.Items[0].Name, "Back");
    EXPECT_EQ(s.Items[1].Name, "Label");
    EXPECT_EQ(s.Items[2].Name, "Veil");
    // A path without a leading slash matches the tail of an item's full path; one with a slash
    // starts at the root.
    EXPECT_EQ(s.TextOf("Screen/Label"), "Level 5\nCompleted");
    EXPECT_EQ(s.TextOf("/Canvas/Screen/Label"), "Level 5\nCompleted");
    EXPECT_EQ(s.TextOf("creen/Label"), "") << "a path tail matches whole names only";
    // 0.5 from the group times 0.5 from the text colour.
    EXPECT_FLOAT_EQ(s.Find("Label")->Alpha, 0.25f) << "the group alpha multiplies the colour's";
    ExpectRect(s.Find("Label")->Rect, 10, 20, 300, 40, "label");
    EXPECT_EQ(s.Find("Back")->Sprite, "bg");
    EXPECT_TRUE(s.Shows("Label"));
    // Items holds whatever is drawn, even at alpha 0, while Shows also asks for some opacity. A
    // test that wants to know what the player sees needs Shows.
    EXPECT_FALSE(s.Shows("Veil")) << "listed, but drawn fully transparent";
    EXPECT_FALSE(s.Shows("Hidden"));
    EXPECT_EQ(s.Texts(), std::vector<std::string>{"Level 5\nCompleted"});
    const nlohmann::json trace = s.ToJson();
    ASSERT_EQ(trace.size(), 3u);
    // The trace keeps the draw order of Items, so index 1 is the label again.
    EXPECT_EQ(trace[1]["path"], "/Canvas/Screen/Label");
    EXPECT_EQ(trace[1]["text"], "Level 5\nCompleted");
}

}  // namespace
