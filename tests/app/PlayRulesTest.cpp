// Rules of play that only show across several frames, pinned through play scripts on the real
// binary: no handle is ever lost to a rod that is pulling its matched rope away, a press during
// that animation is kept until it ends, a won level cannot be reset or skipped under its own
// success screen, and a drag let go under the pause card drops nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/PlayBinary.h"
#include "tests/app/TestStages.h"
#include "tests/support/TempDir.h"

namespace {

using KwTest::HasLog;
using KwTest::kCrossed;
using KwTest::kTwoPairs;
using KwTest::PlayResult;
using KwTest::PlayStage;
using KwTest::Stacks;

// Every rope not yet matched has both its ends on rods, each once.
void ExpectNoHandleLost(const nlohmann::json& line) {
    for (auto& rope : line["ropes"]) {
        if (rope["matched"]) continue;
        int ends = 0;
        for (auto& rod : line["rods"])
            for (auto& h : rod["handles"]) ends += h == rope["index"];
        EXPECT_EQ(ends, 2) << "rope " << rope["index"] << " at frame " << line["frame"] << ": " << line["rods"].dump();
    }
}

bool Refused(const nlohmann::json& line, const std::string& what, int level) {
    return HasLog(line, "GamePlay: " + what + " ignored: level " + std::to_string(level) +
                            " is won and the next level is not built yet");
}

TEST(PlayRules, AHandleDroppedOnARodWhileItsMatchAnimatesGoesBackToItsOwnRod) {
    // Red's second end joins its first on rod 0 and waits under blue; lifting blue frees red,
    // whose match starts while blue is still held, dragged over rod 0 and let go there.
    PlayResult r =
        PlayStage(3, kCrossed,
                  "frames 60\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 1\ndump\n"
                  "press-rod 2\nframes 8\ndump\nmove-rod 0\nframes 14\nrelease-rod 0\ndump\nseconds 2\ndump\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 4u);
    EXPECT_EQ(Stacks(r.Lines[0]), (std::vector<std::vector<int>>{{1, 1}, {}, {2}, {2}})) << "red waits on rod 0";
    EXPECT_FALSE(r.Lines[0]["ropes"][0]["matched"]);
    ASSERT_TRUE(r.Lines[1]["ropes"][0]["matched"]) << "lifting blue frees red: its match has begun";
    ASSERT_EQ(r.Lines[1]["lifted"]["rope"], 2);
    EXPECT_TRUE(r.Lines[2]["ropes"][0]["active"]) << "the drop comes while red is still being pulled away";
    for (auto& line : r.Lines) ExpectNoHandleLost(line);
    const auto& last = r.Lines.back();
    EXPECT_EQ(Stacks(last), (std::vector<std::vector<int>>{{}, {}, {2}, {2}})) << "blue is home, red is gone";
    EXPECT_EQ(last["lifted"], nullptr);
    EXPECT_EQ(last["state"], "Gaming");
}

TEST(PlayRules, TapsDuringAMatchAreAppliedInOrderWhenItEnds) {
    // Red lands on rod 0 and matches at once. During its 0.5 s animation one game taps blue's
    // end only, another taps blue's end and then where it should go.
    const std::string red = "frames 30\ntap-rod 1\nframes 10\ntap-rod 0\nframes 28\ndump\n";
    PlayResult one = PlayStage(3, kTwoPairs, red + "tap-rod 2\nframes 5\ndump\nseconds 1\ndump\n");
    ASSERT_EQ(one.Status, 0) << one.Err;
    ASSERT_EQ(one.Lines.size(), 3u);
    ASSERT_TRUE(one.Lines[0]["ropes"][0]["matched"]);
    ASSERT_TRUE(one.Lines[0]["ropes"][0]["active"]) << "the taps must come during red's animation";
    EXPECT_EQ(one.Lines[1]["lifted"], nullptr) << "nothing lifts while red is pulled away";
    EXPECT_EQ(one.Lines[2]["lifted"]["rope"], 2) << "the kept tap lifted blue once red was gone";
    EXPECT_TRUE(one.Lines[2]["lifted"]["up"]);
    EXPECT_FALSE(one.Lines[2]["lifted"]["moving"]) << "a tap lifts and holds, it does not drag";
    for (auto& line : one.Lines) ExpectNoHandleLost(line);

    PlayResult two =
        PlayStage(3, kTwoPairs, red + "tap-rod 2\nframes 4\ntap-rod 3\nframes 4\ndump\nseconds 2.5\ndump\n");
    ASSERT_EQ(two.Status, 0) << two.Err;
    ASSERT_EQ(two.Lines.size(), 3u);
    EXPECT_TRUE(two.Lines[1]["ropes"][0]["active"]) << "both taps came during red's animation";
    EXPECT_EQ(two.Lines[1]["lifted"], nullptr);
    EXPECT_EQ(two.Lines[2]["state"], "Result") << "blue was lifted, went to rod 3 and matched: the level is won";
    for (auto& line : two.Lines) ExpectNoHandleLost(line);

    // Quicker than the handle, with no match running: a tap on the target while the end
    // still rises is ignored, so the end stays up over its own rod and nothing is lost.
    PlayResult quick = PlayStage(3, kTwoPairs, "frames 30\ntap-rod 1\nframes 2\ntap-rod 0\nseconds 1\ndump\n");
    ASSERT_EQ(quick.Status, 0) << quick.Err;
    ASSERT_EQ(quick.Lines.size(), 1u);
    EXPECT_EQ(quick.Lines[0]["lifted"]["rope"], 1) << quick.Lines[0]["rods"].dump();
    EXPECT_TRUE(quick.Lines[0]["lifted"]["up"]);
    ExpectNoHandleLost(quick.Lines[0]);
}

TEST(PlayRules, ResetAndSkipDoNothingFromTheLastMatchUntilTheNextLevelIsBuilt) {
    // The skip button shows once a rewarded video is ready (level 3 is the first that offers it).
    PlayResult r =
        PlayStage(3, kTwoPairs,
                  "frames 150\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 1\n"
                  "tap-rod 3\nframes 10\ntap-rod 2\nframes 30\ndump\n"  // blue lands: the last match starts
                  "click ResetButton\ndump\nframes 40\nclick SkipButton\nclick ResetButton\ndump\n"
                  "seconds 2\ndump\nclick Next\nseconds 8\nclick ResetButton\ndump\n");  // an interstitial plays first
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 5u);
    ASSERT_TRUE(r.Lines[0]["ropes"][1]["matched"]) << "blue's match has begun";
    ASSERT_TRUE(r.Lines[0]["ui"]["skip"]) << "skip is offered, so its click below means something";
    EXPECT_TRUE(Refused(r.Lines[1], "reset", 3)) << r.Lines[1]["log"].dump();
    EXPECT_TRUE(r.Lines[1]["ropes"][1]["matched"]) << "the level was not rebuilt";
    EXPECT_EQ(r.Lines[2]["state"], "Gaming") << "still in the pause after the last match";
    EXPECT_TRUE(Refused(r.Lines[2], "skip", 3)) << r.Lines[2]["log"].dump();
    EXPECT_TRUE(Refused(r.Lines[2], "reset", 3)) << r.Lines[2]["log"].dump();
    const auto& won = r.Lines[3];
    EXPECT_EQ(won["state"], "Result");
    EXPECT_EQ(won["level"], 3);
    EXPECT_EQ(won["profileLevel"], 4) << "one level on, not two";
    EXPECT_EQ(won["ui"]["screens"], nlohmann::json::array({"SuccScreen"}));
    // Built, the next level resets again.
    const auto& next = r.Lines[4];
    EXPECT_EQ(next["level"], 4);
    EXPECT_EQ(next["state"], "Gaming");
    EXPECT_FALSE(Refused(next, "reset", 4));
    for (auto& line : r.Lines) ExpectNoHandleLost(line);
}

TEST(PlayRules, ASkipRewardThatArrivesAfterTheWinSkipsNothing) {
    // The video is asked for, the level is won while it plays, and its reward comes after.
    PlayResult r = PlayStage(3, kTwoPairs,
                             "frames 150\nclick SkipButton\ntap-rod 1\nframes 10\ntap-rod 0\nseconds 1\n"
                             "tap-rod 3\nframes 10\ntap-rod 2\nseconds 6\ndump\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 1u);
    const auto& last = r.Lines.back();
    EXPECT_EQ(last["state"], "Result");
    EXPECT_EQ(last["profileLevel"], 4) << "the win stored level 4; the late reward must not add one more";
    EXPECT_TRUE(Refused(last, "skip", 3)) << last["log"].dump();
}

TEST(PlayRules, ADragLetGoUnderThePauseCardDropsNothingAndGoesHomeOnResume) {
    // Red's end is dragged over rod 1, where its other end waits; the game is paused mid-drag
    // and the finger goes up under the card. Dropped there, red would match on a paused board.
    PlayResult r =
        PlayStage(3, kTwoPairs,
                  "frames 30\npress-rod 0\nframes 13\nmove-rod 1\nframes 40\nkey escape\nframes 5\nrelease-rod 1\n"
                  "frames 10\ndump\nkey escape\nseconds 2\ndump\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 2u);
    const auto& paused = r.Lines[0];
    EXPECT_EQ(Stacks(paused), (std::vector<std::vector<int>>{{1}, {1}, {2}, {2}})) << "nothing was dropped on rod 1";
    EXPECT_FALSE(paused["ropes"][0]["matched"]);
    const auto& resumed = r.Lines[1];
    EXPECT_EQ(Stacks(resumed), (std::vector<std::vector<int>>{{1}, {1}, {2}, {2}}));
    EXPECT_FALSE(resumed["ropes"][0]["matched"]) << "red went home instead of matching on rod 1";
    EXPECT_EQ(resumed["lifted"], nullptr) << "the called-off drag sent the handle home";
    EXPECT_EQ(resumed["state"], "Gaming");
    for (auto& line : r.Lines) ExpectNoHandleLost(line);
}

}  // namespace
