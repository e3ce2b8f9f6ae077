// What the window's keys and focus do, and what the player hears, pinned through play scripts
// on the headless binary: the window forwards its events to the same rules ("key escape",
// "key r", "focus lost|gained") and plays the sounds a trace line lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/PlayBinary.h"
#include "tests/app/TestStages.h"
#include "tests/support/TempDir.h"

namespace {

using KwTest::PlayResult;
using KwTest::PlayStage;
using KwTest::Stacks;

bool Shows(const nlohmann::json& line, const std::string& screen) {
    // The line is const, so operator[] cannot add a missing key: the dump must already hold "ui"
    // and "screens".
    for (auto& s : line["ui"]["screens"])
        if (s == screen) return true;
    return false;
}

// True if some log entry of this dump contains the part anywhere in its text.
bool LogHas(const nlohmann::json& line, const std::string& part) {
    for (auto& l : line["log"])
        if (l["text"].get<std::string>().find(part) != std::string::npos) return true;
    return false;
}

// One list per rod, bottom handle first, each number being the index of the rope the handle
// belongs to.
const std::vector<std::vector<int>> kStart = {{1}, {1}, {2}, {2}};
// Rod 1's red handle now lies on rod 2 above blue's; the two ropes differ, so nothing matches and
// the board stays put for the later steps to compare.
const std::vector<std::vector<int>> kMoved = {{1}, {}, {2, 1}, {2}};  // red's end on blue's

TEST(WindowRules, EscapeRAndFocusDoWhatTheWindowPromises) {
    struct Step {
        const char* Script;  // then a dump
        bool Paused;
        std::vector<std::vector<int>> Stacks;
        const char* Why;
    };
    // The steps run in one game, each starting from the state the one before left, so their order
    // matters. For example, the reset in the sixth step shows only because the first moved a
    // handle, and the eighth must first close the pause that losing focus opened.
    const std::vector<Step> steps = {
        {"frames 150\ntap-rod 1\nframes 10\ntap-rod 2\nframes 40\n", false, kMoved, "a move to undo"},
        {"key escape\n", true, kMoved, "escape pauses the level"},
        {"key r\n", true, kMoved, "no reset under the pause screen"},
        {"focus gained\n", true, kMoved, "focus back: the pause waits for the player"},
        {"key escape\n", false, kMoved, "escape closes the pause screen"},
        {"key r\nframes 2\n", false, kStart, "r resets a level in play"},
        {"focus lost\n", true, kStart, "losing focus pauses"},
        {"key escape\ntap-rod 1\nframes 10\ntap-rod 2\nframes 40\nclick SkipButton\nframes 2\n", false, kMoved,
         "the skip video's card is up"},
        {"focus lost\nkey r\n", false, kMoved, "under the card focus loss and r do nothing"},
        {"key escape\n", false, kMoved, "escape closes the card"},
        {"key r\nframes 2\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 1\ntap-rod 3\nframes 10\ntap-rod 2\nseconds 3\n",
         false,
         {{}, {}, {}, {}},
         "won"},
        {"key r\nkey escape\nfocus lost\n", false, {{}, {}, {}, {}}, "after the win nothing is reset or paused"},
    };
    // One dump after each step makes output line i belong to step i; the checks by fixed index
    // below rely on that, so adding or moving a step means renumbering them.
    std::string script;
    for (const Step& s : steps) script += std::string(s.Script) + "dump\n";
    PlayResult r = PlayStage(3, KwTest::kTwoPairs, script);
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& line = r.Lines[i];
        EXPECT_EQ(Shows(line, "PausedScreen"), steps[i].Paused) << steps[i].Why;
        // A pause must stop time as well as show its screen. Under the video card the scale stays
        // 1, which tells the card apart from a pause.
        EXPECT_EQ(line["timeScale"], steps[i].Paused ? 0.0 : 1.0) << steps[i].Why;
        EXPECT_EQ(Stacks(line), steps[i].Stacks) << steps[i].Why;
    }
    EXPECT_TRUE(LogHas(r.Lines[7], "rewarded video card of")) << "the card came up";
    EXPECT_FALSE(LogHas(r.Lines[8], "closed")) << "and stayed through focus loss and r";
    EXPECT_TRUE(LogHas(r.Lines[9], "closed early")) << "escape closed it";
    // A dump lists the sounds since the previous dump, so the lifts and landings of earlier steps
    // are absent here.
    EXPECT_EQ(r.Lines[9]["sounds"], nlohmann::json::array({"button"})) << "closing the card by its key clicks";
    EXPECT_EQ(r.Lines[10]["state"], "Result");
    EXPECT_EQ(r.Lines[11]["state"], "Result");
    // The r pressed after the win must also leave the level number alone.
    EXPECT_EQ(r.Lines[11]["level"], 3);
}

// Tapping a rod lifts its top handle and tapping another drops it there, so two taps make one
// pair. The dump between the pairs splits the sounds, and the array comparison checks their order
// as well as their presence.
TEST(WindowRules, AWonLevelSoundsLiftLandMatchAndWinInOrder) {
    // Red's end lands on a rod of one handle (its second slot), then blue's: each pair matches.
    PlayResult r = PlayStage(3, KwTest::kTwoPairs,
                             "frames 30\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 1\ndump\n"
                             "tap-rod 3\nframes 10\ntap-rod 2\nseconds 3\ndump\nframes 30\ndump\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 3u);
    EXPECT_EQ(r.Lines[0]["sounds"], nlohmann::json::array({"lift", "land2", "match_red"}));
    EXPECT_EQ(r.Lines[1]["sounds"], nlohmann::json::array({"lift", "land2", "match_blue", "win"}));
    // The last 30 frames have no input, so a win sound played twice or a late landing would show
    // up here.
    EXPECT_EQ(r.Lines[2]["sounds"], nlohmann::json::array()) << "a still board is silent";
}

}  // namespace
