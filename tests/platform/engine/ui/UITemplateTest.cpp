// Screens as data files: every UI component reads its fields from a
// template, buttons and animator ends bind to registered actions, screens
// open into the popup layer, and a broken file is refused with its file and
// field named and nothing created.
#include <fstream>

#include "tests/platform/engine/ui/UITestFixture.h"
#include "tests/support/TempDir.h"

using namespace Engine;
using KwTest::UITest;

namespace {

// Stands in for a game screen with a method its button calls.
class Counter : public Component {
public:
    // Two separate counters, so a test can tell the button's action from the animator's end
    // action.
    int Clicks = 0, Ends = 0;
    void Click() { ++Clicks; }
    void End() { ++Ends; }
};

// This is a raw string, so the \n in "Level 5\nCompleted" reaches the JSON parser as an escape and
// becomes a line break there. The tests rely on its names and numbers: Panel starts 300 below its
// anchor, "Close" lasts 0.25 s, "Open" 0.5 s, and only "Open" has an OnEnd binding.
const char* kScreen = R"({
  "name": "SuccScreen",
  "components": [
    { "type": "UINode", "fields": { "AnchorMin": [0, 0], "AnchorMax": [1, 1], "OffsetMin": [0, 0], "OffsetMax": [0, 0] } },
    { "type": "UIGroup", "fields": { "Alpha": 0.5, "BlocksPointer": true } },
    { "type": "UIImage", "fields": { "Color": [0, 0, 0, 0.6], "Sprite": "dim" } },
    { "type": "Counter" },
    { "type": "Animator", "fields": {
        "DefaultState": "Close", "UpdateMode": "UnscaledTime",
        "States": [
          { "Name": "Open", "Length": 0.5,
            "Tracks": [ { "Target": "Panel", "Property": "AnchoredPosition.y", "Keys": [[0, -300], [0.5, 0]] },
                        { "Target": "Panel/Bar", "Property": "FillAmount", "Keys": [[0, 0], [0.5, 1]] } ],
            "OnEnd": [ { "Call": "Counter.End" } ] },
          { "Name": "Close", "Length": 0.25,
            "Tracks": [ { "Target": "Panel", "Property": "AnchoredPosition", "Keys": [[0, 0, 0], [0.25, 0, -300]] } ] } ] } }
  ],
  "children": [
    { "name": "Panel", "components": [
        { "type": "UINode", "fields": { "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Pivot": [0.5, 0],
                                         "AnchoredPosition": [0, -300], "SizeDelta": [800, 600], "Scale": [1, 1] } } ],
      "children": [
        { "name": "LevelText", "components": [
            { "type": "UINode", "fields": { "AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1], "SizeDelta": [0, 120] } },
            { "type": "UIText", "fields": { "Text": "Level 5\nCompleted", "FontSize": 64, "Alignment": "Top",
                                            "Color": [1, 1, 1, 1], "Font": "bold" } } ] },
        { "name": "Bar", "components": [
            { "type": "UINode", "fields": { "FitSafeArea": false } },
            { "type": "UIImage", "fields": { "Filled": true, "FillAmount": 0.25, "RaycastTarget": false } } ] },
        { "name": "Next", "components": [
            { "type": "UINode", "fields": { "AnchorMin": [0.5, 0], "AnchorMax": [0.5, 0], "Pivot": [0.5, 0],
                                             "AnchoredPosition": [0, 40], "SizeDelta": [300, 100] } },
            { "type": "UIImage" },
            { "type": "UIButton", "fields": { "Interactable": true, "OnClick": [ { "Target": "", "Call": "Counter.Click" } ] } } ] }
      ] }
  ]
})";

class UITemplateTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The component type and both actions must be registered before any Open, since files
        // refer to them by name and an unknown name gets the file refused.
        ComponentRegistry::Instance().Register<Counter>("Counter");
        UIActions::Register<Counter>("Counter.Click", &Counter::Click);
        UIActions::Register<Counter>("Counter.End", &Counter::End);
        Layer = Full("Popup")->AddComponent<PopupLayer>();
        Resources::SetRoot(Dir.Path());
        // Tests reuse resource paths such as "UI/Bad" with new text each time, and a template
        // cached by an earlier test would hide the new file.
        Templates::ClearCache();
    }
    void TearDown() override {
        // The temporary directory goes away with the fixture, so templates read from it are
        // dropped here and don't reach the next test.
        Templates::ClearCache();
        UITest::TearDown();
    }
    // The path has no extension, the same form that Layer->Open takes; ".json" is added when
    // writing. The stream is a temporary, so the file is flushed and closed by the end of the
    // statement and can be opened right after.
    void WriteResource(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((Dir.Path() / path).parent_path());
        std::ofstream(Dir.Path() / (path + ".json")) << text;
    }
    KwTest::TempDir Dir;
    Ref<PopupLayer> Layer;
};

TEST_F(UITemplateTest, AScreenFileLoadsEveryUIComponentWithItsFields) {
    WriteResource("UI/SuccScreen", kScreen);
    ObjectRef screen = Layer->Open("UI/SuccScreen");
    // Stops here if the file was refused, because everything below uses the screen.
    ASSERT_TRUE(screen);
    const UISnapshot s = UI::Snapshot(W);
    // Found by the tail of its path, so the test does not depend on where the popup layer sits in
    // the hierarchy.
    const UIDrawItem* text = s.Find("SuccScreen/Panel/LevelText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "Level 5\nCompleted");
    EXPECT_EQ(text->FontSize, 64);
    EXPECT_EQ(text->Font, "bold");
    EXPECT_EQ(text->Alignment, TextAlign::Top);
    // The file does not set this for the text, so it checks the default: labels let presses
    // through.
    EXPECT_FALSE(text->RaycastTarget);
    // The text colour's alpha is 1, so this 0.5 comes from the group on the screen's root, two
    // levels up.
    EXPECT_FLOAT_EQ(text->Alpha, 0.5f);
    const UIDrawItem* dim = s.Find("SuccScreen");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->Sprite, "dim");
    // The image's alpha of 0.6 times the group's 0.5. The group affects an image on its own object
    // as well as its children.
    EXPECT_FLOAT_EQ(dim->Alpha, 0.3f);
    // Anchors from 0 to 1 with zero offsets fill the 1080-wide screen.
    EXPECT_EQ(dim->Rect.Width, 1080);
    const UIDrawItem* bar = s.Find("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Filled);
    // The image's RaycastTarget is turned off in the file, unlike the text's above, which was
    // never mentioned there.
    EXPECT_FALSE(bar->RaycastTarget);
    // The default state was played as the screen came in: shown closed.
    auto anim = screen->GetComponent<Animator>();
    EXPECT_TRUE(anim->IsInState("Close"));
    EXPECT_EQ(anim->UpdateMode, AnimatorUpdateMode::UnscaledTime);
    // "Close" starts with the panel's bottom (its pivot) at the centre and
    // slides it 300 down.
    auto panel = screen->GetTransform().Find("Panel")->GetComponent<UINode>();
    // The anchor is at 1920 / 2 = 960 and the pivot is the panel's bottom. The file places the
    // panel at -300, so reading 960 proves the first key of "Close" was applied on opening.
    EXPECT_FLOAT_EQ(panel->ScreenRect().Y, 960);
    // Fifteen steps of a sixtieth are 0.25 s, the whole of "Close", so the panel ends at 960 - 300
    // = 660.
    Step(15);
    EXPECT_FLOAT_EQ(panel->ScreenRect().Y, 660);
    EXPECT_EQ(screen->GetComponent<Counter>()->Ends, 0) << "only the end of \"Open\" is bound";

    // The button calls the screen's method by its registered name.
    auto counter = screen->GetComponent<Counter>();
    // The button moved with the panel, so its position is read only after the slide: 40 above the
    // panel's bottom at 660 and 100 high, it is centred at (540, 750). The centre is copied within
    // the statement because the snapshot is a temporary.
    const glm::vec2 next = UI::Snapshot(W).Find("Next")->Rect.Center();  // where it is now
    Press(next.x, next.y);
    Release(next.x, next.y);
    Step();
    // Counter sits on the screen's root while the button is two levels below it, so the binding
    // had to reach the root's component.
    EXPECT_EQ(counter->Clicks, 1);

    // The animator's tracks move the nodes named in the file, and the end
    // of "Open" calls the bound action.
    anim->Play("Open");
    // Thirty steps are the 0.5 s of "Open", which brings the end action and the last key of both
    // tracks in one go.
    Step(30);
    EXPECT_EQ(counter->Ends, 1);
    EXPECT_FLOAT_EQ(panel->AnchoredPosition.y, 0);
    // A new snapshot is needed, since the earlier one keeps the values from when it was taken. The
    // file's 0.25 has been overwritten by the track, which ends at 1.
    EXPECT_FLOAT_EQ(UI::Snapshot(W).Find("Bar")->FillAmount, 1);
}

TEST_F(UITemplateTest, ScreensOpenOnTopOfTheOnesAlreadyOpen) {
    WriteResource(
        "UI/A",
        R"({ "name": "A", "components": [ { "type": "UINode", "fields": { "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0] } }, { "type": "UIImage" } ] })");
    WriteResource(
        "UI/B",
        R"({ "name": "B", "components": [ { "type": "UINode", "fields": { "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0] } }, { "type": "UIImage" } ] })");
    ObjectRef a = Layer->Open("UI/A");
    ObjectRef b = Layer->Open("UI/B");
    EXPECT_EQ(Layer->Top(), b);
    // Both screens fill the whole display, so the hit at this point depends on their order alone.
    EXPECT_EQ(EventSystem::Raycast(W, {500, 500}), b);
    // Screens are listed from the bottom up, so Top is the last one.
    EXPECT_EQ(Layer->Screens(), (std::vector<ObjectRef>{a, b}));
}

struct BadCase {
    const char* Name;
    // Pasted into the file as it stands, so it has to be a complete JSON array.
    const char* Components;  // the root's component list
    // Usually the path to the field, with indexes from 0, so "Tracks[0]" is the first track. It
    // need not be the key the file wrote: SizeDelta together with OffsetMax is reported under
    // UINode.OffsetMin.
    const char* Expected;    // part of the message
};

class BadScreens : public UITemplateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScreens, AreRefusedWithFileAndFieldAndCreateNothing) {
    const BadCase& c = GetParam();
    // Each file also gets a child "Panel" holding nothing but a UINode. That gives the target
    // cases an object that exists but lacks the Counter or group they need, and makes "Pannel" a
    // true miss.
    WriteResource("UI/Bad", std::string(R"({ "name": "Bad", "components": )") + c.Components +
                                R"(, "children": [ { "name": "Panel", "components": [ { "type": "UINode" } ] } ] })");
    // Taken before Open, so a root or child left behind by a half-built screen would show as a
    // higher count.
    const size_t objects = W.ObjectCount();
    ScopedLogCapture capture;
    EXPECT_FALSE(Layer->Open("UI/Bad")) << c.Name;
    // One frame is run before counting, so objects that are only added or removed during a frame
    // are settled too.
    Step();
    EXPECT_EQ(W.ObjectCount(), objects) << c.Name;
    // One bad file gives exactly one error, not a chain of follow-up messages. It is an ASSERT
    // because the next line reads the last captured entry, which must exist.
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.Name;
    const std::string line = capture.Lines().back().Text;
    // The message has to name the file as well as the field, so an author with many screens knows
    // which one to open.
    EXPECT_NE(line.find("Bad.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.Expected), std::string::npos) << c.Name << ": " << line;
}

// Each case breaks a single rule, so the expected text points to one cause. The key at time 2 is
// refused because its state has Length 1, and the key [0, 1] because AnchoredPosition needs a time
// and two values.
INSTANTIATE_TEST_SUITE_P(
    UI, BadScreens,
    ::testing::Values(
        BadCase{"misspelt field", R"([ { "type": "UIImage", "fields": { "Colour": [1, 1, 1, 1] } } ])",
                "UIImage.Colour"},
        BadCase{"colour out of range", R"([ { "type": "UIImage", "fields": { "Color": [2, 1, 1, 1] } } ])",
                "UIImage.Color"},
        BadCase{"unknown alignment", R"([ { "type": "UIText", "fields": { "Alignment": "Middle" } } ])",
                "UIText.Alignment"},
        BadCase{"anchors crossed",
                R"([ { "type": "UINode", "fields": { "AnchorMin": [1, 0], "AnchorMax": [0, 1] } } ])",
                "UINode.AnchorMax"},
        BadCase{"offsets and size both given",
                R"([ { "type": "UINode", "fields": { "SizeDelta": [1, 1], "OffsetMax": [0, 0] } } ])",
                "UINode.OffsetMin"},
        BadCase{"button bound to an unknown action",
                R"([ { "type": "UIButton", "fields": { "OnClick": [ { "Call": "Nobody.Home" } ] } } ])",
                "UIButton.OnClick[0].Call"},
        BadCase{
            "button bound to an object without the component",
            R"([ { "type": "UIButton", "fields": { "OnClick": [ { "Target": "Panel", "Call": "Counter.Click" } ] } } ])",
            "UIButton.OnClick[0].Target"},
        BadCase{"unknown animated property",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": 1,
                     "Tracks": [ { "Target": "Panel", "Property": "Height", "Keys": [[0, 1]] } ] } ] } } ])",
                "Animator.States[0].Tracks[0].Property"},
        BadCase{"key with too few values",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": 1,
                     "Tracks": [ { "Target": "Panel", "Property": "AnchoredPosition", "Keys": [[0, 1]] } ] } ] } } ])",
                "Animator.States[0].Tracks[0].Keys[0]"},
        BadCase{"key past the clip's end",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": 1,
                     "Tracks": [ { "Target": "Panel", "Property": "Alpha", "Keys": [[2, 1]] } ] } ] } } ])",
                "Keys[0]"},
        BadCase{"track target lacks what it drives",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": 1,
                     "Tracks": [ { "Target": "Panel", "Property": "Alpha", "Keys": [[0, 1]] } ] } ] } } ])",
                "Animator.States[0].Tracks[0].Target"},
        BadCase{"track target missing",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": 1,
                     "Tracks": [ { "Target": "Pannel", "Property": "Alpha", "Keys": [[0, 1]] } ] } ] } } ])",
                "no object at path \"Pannel\""},
        BadCase{"state length of the wrong type",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open", "Length": "long" } ] } } ])",
                "Animator.States[0].Length"},
        BadCase{"two states of one name",
                R"([ { "type": "Animator", "fields": { "States": [ { "Name": "Open" }, { "Name": "Open" } ] } } ])",
                "Animator.States[1].Name"},
        BadCase{
            "default state missing",
            R"([ { "type": "Animator", "fields": { "DefaultState": "Close", "States": [ { "Name": "Open" } ] } } ])",
            "Animator.DefaultState"},
        BadCase{"unknown update mode", R"([ { "type": "Animator", "fields": { "UpdateMode": "Real" } } ])",
                "Animator.UpdateMode"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
