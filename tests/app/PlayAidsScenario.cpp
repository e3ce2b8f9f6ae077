// The play aids driven the way a player (or a script) uses them, on the real game in-process:
// undo puts the stacks, the handles and the rope solver back exactly; a match cannot be taken
// back; hints followed from the start and from states off the recorded line win.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "framework/PlayAidSettings.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "platform/RopePhysics.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "tests/app/HintFollowing.h"
#include "tests/app/PlayBinary.h"
#include "tests/app/TestStages.h"
#include "tests/support/HeadlessSession.h"
#include "tools/playtest/BoardFault.h"
#include "ui/GameScreen.h"
#include "ui/UIManager.h"

namespace {

struct Session : KwTest::HeadlessSession {
    explicit Session(int level) : HeadlessSession(level, KW_RESOURCES_DIR) {}
    ::Stage& StageNow() const { return *GamePlay::Instance->Stage; }
    App::AutoplayReport Move(int from, int to) { return App::Autoplay::Play(*Game, {{from, to}}); }
};

// Everything a player could notice of the puzzle, and the solver's own hash.
struct Picture {
    std::vector<std::vector<int>> Stacks;
    std::vector<glm::vec3> Handles;
    std::vector<bool> Waiting;
    uint64_t SolverHash = 0;
    bool operator==(const Picture&) const = default;
};

Picture Take(const ::Stage& stage) {
    Picture p;
    for (const auto& rod : stage.Rods) {
        std::vector<int> s;
        for (const auto& h : rod->Handles()) s.push_back(h->Rope->RopeIndex);
        p.Stacks.push_back(s);
        p.Waiting.push_back(rod->IsWaitingForMatch());
    }
    for (const auto& rope : stage.Ropes)
        for (const auto& end : rope->Handles) p.Handles.push_back(end->GetTransform().Position());
    p.SolverHash = Engine::RopeSolver::Find(GamePlay::Instance->GetWorld())->Sim()->StateHash();
    return p;
}

TEST(Undo, PutsStacksHandlesAndRopesBackExactly) {
    // Three moves off the recorded line of a stage with six ropes (none of them matches), then
    // all three taken back one by one: each undo shows exactly the picture before its move.
    Session s(13);
    const std::vector<std::pair<int, int>> moves{{1, 0}, {2, 1}, {8, 6}};
    std::vector<Picture> before;
    for (auto [from, to] : moves) {
        before.push_back(Take(s.StageNow()));
        const auto r = s.Move(from, to);
        ASSERT_TRUE(!r.Moves.empty() && r.Moves.back().Landed) << from << ">" << to << ": " << r.Problem;
    }
    ASSERT_EQ(MoveHistory::Instance->Depth(), 3);
    EXPECT_NE(Take(s.StageNow()), before.back());
    for (int k = 2; k >= 0; --k) {
        ASSERT_EQ(MoveHistory::Instance->Undo(), "");
        EXPECT_EQ(Take(s.StageNow()), before[static_cast<size_t>(k)]) << "undo of move " << k + 1;
        s.Game->RunFrames(30);  // the ropes settle from there like they did the first time
    }
    EXPECT_EQ(MoveHistory::Instance->Depth(), 0);
    EXPECT_EQ(MoveHistory::Instance->Undo(), "there is no move to take back");
}

TEST(Undo, ARedoneMoveSimulatesLikeTheFirstTime) {
    // The solver state after undo is the saved one bit for bit, so the same move from it gives
    // the same ropes as the first time.
    Session s(13);
    s.Move(1, 0);
    const Picture afterFirst = Take(s.StageNow());
    ASSERT_EQ(MoveHistory::Instance->Undo(), "");
    s.Move(1, 0);
    EXPECT_EQ(Take(s.StageNow()), afterFirst);
}

TEST(Undo, AMatchCannotBeTakenBack) {
    Session s(1);
    s.Game->RunFrames(2);
    // Level 1: one rope; 1>0 pairs it and wins. Neither the match nor the move before it return.
    const auto r = s.Move(1, 0);
    EXPECT_TRUE(r.Won);
    EXPECT_NE(MoveHistory::Instance->Undo(), "");
    EXPECT_TRUE(s.StageNow().Ropes[0]->IsMatched);
}

TEST(Undo, WhileAHandleIsUpPutsItDownWithTheMoveBefore) {
    // Level 21: rods 0 and 1 hold two handles each, rod 2 the other end of the rope on top of 1.
    Session s(21);
    const Picture start = Take(s.StageNow());
    s.Move(0, 1);
    App::ScriptCommand lift;
    lift.Op = App::ScriptOp::TapRod;
    lift.A = 2;
    s.Game->Execute(lift);
    s.Game->RunFrames(12);
    ASSERT_TRUE(GamePlay::Instance->CurrentRopeHandle && GamePlay::Instance->CurrentRopeHandle->IsUp);
    ASSERT_EQ(MoveHistory::Instance->Undo(), "");
    EXPECT_FALSE(GamePlay::Instance->CurrentRopeHandle);
    EXPECT_EQ(Take(s.StageNow()), start);
    // The game goes on from there as usual.
    EXPECT_TRUE(s.Move(2, 0).Moves.back().Landed);
}

// Red lies straight between rods 0 and 1; blue's end on rod 2 stands just in front of red, and
// blue runs from there across red to rod 3, so lifting that end lifts blue off red at once.
TEST(Undo, AMoveWhoseLiftOverlapsAMatchCannotBeTakenBack) {
    // A pair that was waiting comes free while the player's next handle still rises (found by
    // random play: a tap on another rod in the very frames a waiting pair is let go). Here red's
    // pair is put on rod 0 and checked at each frame of blue's rise, standing for that pair.
    // Blue then goes to rod 1. The match ended the history, so blue's move, begun before it,
    // cannot be taken back: undoing it would put red's ends back on rod 0 after red was gone.
    for (int frame = 0; frame < 6; ++frame) {
        KwTest::StageResources res({{3, KwTest::kTwoPairs}});
        KwTest::HeadlessSession s(3, res.Path());
        App::ScriptCommand tap;
        tap.Op = App::ScriptOp::TapRod;
        auto tapRod = [&](int rod) {
            tap.A = rod;
            s.Game->Execute(tap);
        };
        ::Stage& stage = *GamePlay::Instance->Stage;
        tapRod(2);  // blue's end rises
        s.Game->RunFrames(frame);
        ASSERT_TRUE(GamePlay::Instance->CurrentRopeHandle && GamePlay::Instance->CurrentRopeHandle->IsMoving());
        stage.Rods[0]->Add(stage.Rods[1]->Pop());
        stage.Rods[0]->CheckMatch();
        s.Game->RunFrames(20);
        tapRod(1);
        s.Game->RunFrames(120);
        ASSERT_TRUE(stage.Ropes[0]->IsMatched) << "frame " << frame;
        ASSERT_EQ(stage.Rods[1]->HandleCount(), 1) << "frame " << frame << ": blue is not on rod 1";
        EXPECT_EQ(MoveHistory::Instance->Undo(), "there is no move to take back") << "frame " << frame;
        s.Game->RunFrames(2);
        EXPECT_FALSE(stage.Rods[0]->HasHandle()) << "frame " << frame << ": red's ends are back on rod 0";
        EXPECT_EQ(PlayTest::BoardFault(*GamePlay::Instance), "") << "frame " << frame;
    }
}

::testing::AssertionResult FollowHints(Session& s, int level, const std::string& from) {
    return HintFollowing::FollowHints(*s.Game, level, from);
}

class HintsWin : public ::testing::TestWithParam<int> {};

TEST(HintsWinHandMadeStage, FromTheStart) {
    // Stage 3 is made by hand (no plan): the hints follow its recorded solution.
    Session s(3);
    EXPECT_TRUE(FollowHints(s, 3, "from the start"));
}

TEST_P(HintsWin, FromTheStart) {
    Session s(GetParam());
    EXPECT_TRUE(FollowHints(s, GetParam(), "from the start"));
}

TEST_P(HintsWin, AfterMovesOffTheLine) {
    // A few moves a player might make (the first legal ones by a fixed stride), then hints.
    for (int stride : {1, 2, 3}) {
        Session s(GetParam());
        if (!HintFollowing::LeaveTheLine(*s.Game, stride)) continue;
        EXPECT_TRUE(FollowHints(s, GetParam(), "after stride " + std::to_string(stride)));
    }
}

// Levels across the bands, tangled ones among them: off the line (strides 2 and 3 among them) two
// pairs can come to lie on each other, which the plan-view model takes for free: the hints must see
// that in the physics.
INSTANTIATE_TEST_SUITE_P(Stages, HintsWin, ::testing::Values(5, 12, 23, 24, 27, 30, 32, 41, 48, 50));

TEST(Hint, ScriptCommandShowsTheMoveInTheTrace) {
    Session s(13);
    App::ScriptCommand hint;
    hint.Op = App::ScriptOp::Hint;
    ASSERT_EQ(s.Game->Execute(hint), "");
    const auto line = s.Game->TraceLine();
    ASSERT_TRUE(line.contains("hint")) << line.dump();
    EXPECT_TRUE(line["hint"]["move"].is_string()) << line["hint"].dump();
    EXPECT_FALSE(s.Game->TraceLine().contains("hint")) << "a hint shows in one trace line";
    bool event = false;
    for (const auto& a : line["analytics"]) event = event || a["name"] == "gamePage:hint:level_13";
    EXPECT_TRUE(event) << line["analytics"].dump();
    ASSERT_TRUE(HintAdvisor::Instance->Shown());
    s.Game->RunFrames(static_cast<int>(HintAdvisor::ShowSeconds * 60) + 2);
    EXPECT_FALSE(HintAdvisor::Instance->Shown()) << "the arrow fades after its time";
}

// The first move off the recorded line (any landed move but the hinted one), so that a hint needs
// the whole search and its look-ahead in the physics.
void StepOffTheLine(Session& s) {
    std::string why;
    const auto first = HintAdvisor::Instance->Find(why);
    ASSERT_TRUE(first) << why;
    const auto& rods = s.StageNow().Rods;
    for (size_t a = 0; a < rods.size(); ++a)
        for (size_t b = 0; b < rods.size(); ++b) {
            if (a == b || !rods[a]->HasHandle() || rods[b]->Full()) continue;
            if (static_cast<int>(a) == first->From && static_cast<int>(b) == first->To) continue;
            const auto r = s.Move(static_cast<int>(a), static_cast<int>(b));
            if (!r.Moves.empty() && r.Moves.back().Landed) return;
        }
    FAIL() << "no move off the recorded line landed";
}

// Frames until the background request is over (the game keeps stepping meanwhile); the count.
int FramesUntilAnswered(Session& s) {
    int frames = 0;
    while (HintAdvisor::Instance->Working() && frames < 100000) {
        s.Game->RunFrames(1);
        ++frames;
        if (HintAdvisor::Instance->Working()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

// The two ways a person's game works a hint out beside its frames: a worker thread (the window),
// and slices within the frames (the browser page), here a fixed count of slices a frame so that the
// frames it takes are the same every run.
struct Background {
    const char* Name;
    std::optional<HintAdvisor::SliceBudget> Sliced;
};
const Background kBackgrounds[] = {
    {"on a worker", std::nullopt},
    {"in slices", HintAdvisor::SliceBudget{0.0, 40}},
};

// Also drops the line of the synchronous hint just asked for, so that the background one is a
// search of its own rather than that line played again.
void GoBackground(const Background& way) {
    HintAdvisor::Instance->SetInBackground(true);
    HintAdvisor::Instance->SetSliced(way.Sliced);
    HintAdvisor::Instance->ForgetLine();
}

TEST(HintInTheBackground, ArrivesAfterSomeFramesAsTheSynchronousOne) {
    for (const Background& way : kBackgrounds)
        for (int level : {12, 29}) {
            const std::string what = std::string(way.Name) + ", level " + std::to_string(level);
            Session s(level);
            StepOffTheLine(s);
            std::string why;
            const auto expected = HintAdvisor::Instance->Find(why);
            ASSERT_TRUE(expected) << what << ": " << why;
            GoBackground(way);
            const uint64_t before = GamePlay::Instance->GetWorld().FrameCount();
            ASSERT_EQ(HintAdvisor::Instance->RequestHint(), "") << what;
            EXPECT_FALSE(HintAdvisor::Instance->Shown()) << what << ": shown inside the press";
            EXPECT_EQ(HintAdvisor::Instance->RequestHint(), "a hint is being worked out") << "one request at a time";
            s.Game->RunFrames(1);
            UIManager* ui = UIManager::Instance.Get();
            ASSERT_TRUE(ui && ui->GameScreen);
            if (HintAdvisor::Instance->Working() || way.Sliced) {
                EXPECT_TRUE(ui->GameScreen->IsHintDimmed()) << what;
            }
            const int frames = 1 + FramesUntilAnswered(s);
            EXPECT_FALSE(ui->GameScreen->IsHintDimmed()) << what;
            ASSERT_TRUE(HintAdvisor::Instance->Shown()) << what << ": " << HintAdvisor::Instance->LastMiss();
            EXPECT_EQ(HintAdvisor::Instance->Shown()->Text(), expected->Text()) << what;
            EXPECT_EQ(HintAdvisor::Instance->Shown()->MovesLeft, expected->MovesLeft) << what;
            EXPECT_EQ(HintAdvisor::Instance->HintsThisLevel(), 1) << what;
            EXPECT_EQ(GamePlay::Instance->GetWorld().FrameCount() - before, static_cast<uint64_t>(frames))
                << what << ": the game ran on while the hint was worked out";
            // Off the line the search plans and plays far more than 40 slices' worth.
            if (way.Sliced) EXPECT_GT(frames, 10) << what << ": the work was not spread over the frames";
        }
}

TEST(HintInTheBackground, SlicedTheSameHowEverItIsCut) {
    // From one slice a frame (every pause a frame boundary) to a few hundred: the same answer as
    // the synchronous search, and the smaller the slices, the more frames it takes.
    Session s(7);
    StepOffTheLine(s);
    std::string why;
    const auto expected = HintAdvisor::Instance->Find(why);
    ASSERT_TRUE(expected) << why;
    int lastFrames = 0;
    for (int slices : {300, 17, 1}) {
        GoBackground({"in slices", HintAdvisor::SliceBudget{0.0, slices}});
        ASSERT_EQ(HintAdvisor::Instance->RequestHint(), "") << slices;
        s.Game->RunFrames(1);
        const int frames = 1 + FramesUntilAnswered(s);
        ASSERT_TRUE(HintAdvisor::Instance->Shown()) << slices << " a frame: " << HintAdvisor::Instance->LastMiss();
        EXPECT_EQ(HintAdvisor::Instance->Shown()->Text(), expected->Text()) << slices << " a frame";
        EXPECT_EQ(HintAdvisor::Instance->Shown()->MovesLeft, expected->MovesLeft) << slices << " a frame";
        EXPECT_GT(frames, lastFrames) << slices << " a frame";
        lastFrames = frames;
        // Let the arrow go, so the next press starts from the same stage.
        s.Game->RunFrames(static_cast<int>(HintAdvisor::ShowSeconds * 60) + 2);
        ASSERT_FALSE(HintAdvisor::Instance->Shown());
    }
}

TEST(HintInTheBackground, WhatThePlayerDoesMeanwhileDropsIt) {
    struct Case {
        const char* What;
        std::function<void(Session&)> Do;
    };
    const Case cases[] = {
        {"a move",
         [](Session& s) {
             const auto& rods = s.StageNow().Rods;
             for (size_t a = 0; a < rods.size(); ++a)
                 for (size_t b = 0; b < rods.size(); ++b)
                     if (a != b && rods[a]->HasHandle() && !rods[b]->Full()) {
                         s.Move(static_cast<int>(a), static_cast<int>(b));
                         return;
                     }
         }},
        {"an undo", [](Session&) { UIManager::Instance->GameScreen->OnClickUndo(); }},
        {"a reset", [](Session&) { UIManager::Instance->GameScreen->OnClickReset(); }},
        {"the next level", [](Session&) { GamePlay::Instance->NextLevel(); }},
    };
    for (const Background& way : kBackgrounds)
        for (const Case& c : cases) {
            const std::string what = std::string(c.What) + " " + way.Name;
            Session s(29);
            StepOffTheLine(s);
            GoBackground(way);
            ASSERT_EQ(HintAdvisor::Instance->RequestHint(), "") << what;
            c.Do(s);
            FramesUntilAnswered(s);
            s.Game->RunFrames(5);
            EXPECT_FALSE(HintAdvisor::Instance->Shown()) << what;
            EXPECT_EQ(HintAdvisor::Instance->HintsThisLevel(), 0) << what;
            EXPECT_EQ(HintAdvisor::Instance->LastMiss(), "the stage changed while the hint was worked out") << what;
            // The next press works it out again.
            HintAdvisor::Instance->SetInBackground(false);
            EXPECT_EQ(HintAdvisor::Instance->RequestHint(), "") << what;
            EXPECT_TRUE(HintAdvisor::Instance->Shown()) << what;
        }
}

TEST(PlayAidSettings, SwitchesAreReadAndBadOnesNamed) {
    struct Case {
        const char* Json;
        bool Undo, Hint, Daily;
        const char* Error;
    } cases[] = {
        {R"({"store": {}})", true, true, true, ""},
        {R"({"playAids": {"undo": false}})", false, true, true, ""},
        {R"({"playAids": {"hint": "yes", "daily": false}})", true, true, false,
         "\"playAids.hint\" must be true or false"},
        {R"({"playAids": []})", true, true, true, "\"playAids\" must be an object"},
        {"not json", true, true, true, "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::string error;
        const PlayAidSettings s = PlayAidSettings::Parse(c.Json, error);
        EXPECT_EQ(s.Undo, c.Undo) << c.Json;
        EXPECT_EQ(s.Hint, c.Hint) << c.Json;
        EXPECT_EQ(s.Daily, c.Daily) << c.Json;
        EXPECT_EQ(error, c.Error) << c.Json;
    }
}

}  // namespace

namespace {

App::ScriptCommand KeyCommand(const std::string& name) {
    App::ScriptCommand c;
    c.Op = App::ScriptOp::Key;
    c.Text1 = name;
    return c;
}

void Keys(Session& s, std::initializer_list<const char*> names, int framesBetween = 20) {
    for (const char* n : names) {
        ASSERT_EQ(s.Game->Execute(KeyCommand(n)), "") << n;
        s.Game->RunFrames(framesBetween);
    }
}

TEST(Keys, DigitsPlayALevelWithoutAPointer) {
    // Level 1 by keys alone: 2 lifts the handle on the second rod, 1 sets it on the first.
    Session s(1);
    Keys(s, {"2", "1"});
    s.Game->RunFrames(180);
    EXPECT_EQ(GamePlay::Instance->GameState, GameState::Result);
    EXPECT_EQ(s.Game->SelectedRod(), 0);
    App::ScriptCommand next;
    next.Op = App::ScriptOp::Click;
    next.Text1 = "Next";
    ASSERT_EQ(s.Game->Execute(next), "");
    s.Game->RunFrames(30);
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 2);
    EXPECT_EQ(s.Game->SelectedRod(), -1) << "a new stage starts with nothing selected";
}

TEST(Keys, ArrowsMoveTheSelectionToTheNearestRodThatWayAndEnterTapsIt) {
    // Stage 13's rods lie round a ring with one in the middle; the selection walks them on screen.
    Session s(13);
    EXPECT_EQ(s.Game->SelectedRod(), -1);
    Keys(s, {"right"}, 1);
    const int first = s.Game->SelectedRod();
    ASSERT_GE(first, 0);
    for (const char* dir : {"right", "down", "left", "up"}) {
        const int before = s.Game->SelectedRod();
        const glm::vec2 p0 = *s.Game->RodScreenPoint(before);
        Keys(s, {dir}, 1);
        const int after = s.Game->SelectedRod();
        if (after == before) continue;  // nothing that way: the selection stays
        const glm::vec2 p1 = *s.Game->RodScreenPoint(after);
        const std::string d = dir;
        if (d == "right") {
            EXPECT_GT(p1.x, p0.x);
        }
        if (d == "left") {
            EXPECT_LT(p1.x, p0.x);
        }
        if (d == "up") {
            EXPECT_GT(p1.y, p0.y);
        }
        if (d == "down") {
            EXPECT_LT(p1.y, p0.y);
        }
    }
    // Enter lifts the selected rod's top handle, a digit sets it down elsewhere, u takes it back.
    const Picture start = Take(s.StageNow());
    int from = -1, to = -1;
    for (int i = 0; i < static_cast<int>(s.StageNow().Rods.size()) && i < 9; ++i) {
        if (from < 0 && s.StageNow().Rods[static_cast<size_t>(i)]->HasHandle())
            from = i;
        else if (to < 0 && i != from && !s.StageNow().Rods[static_cast<size_t>(i)]->Full())
            to = i;
    }
    ASSERT_TRUE(from >= 0 && to >= 0);
    Keys(s, {std::to_string(from + 1).c_str()}, 20);
    ASSERT_TRUE(GamePlay::Instance->CurrentRopeHandle && GamePlay::Instance->CurrentRopeHandle->IsUp);
    EXPECT_EQ(s.Game->SelectedRod(), from);
    Keys(s, {std::to_string(to + 1).c_str()}, 60);
    EXPECT_NE(Take(s.StageNow()).Stacks, start.Stacks);
    ASSERT_EQ(MoveHistory::Instance->Depth(), 1);
    Keys(s, {"ctrl+z"}, 0);
    EXPECT_EQ(Take(s.StageNow()).Stacks, start.Stacks);
    EXPECT_EQ(MoveHistory::Instance->Depth(), 0);
}

TEST(Keys, KeysDoNothingWhileThePauseScreenIsUp) {
    Session s(13);
    const Picture start = Take(s.StageNow());
    Keys(s, {"escape", "1", "2"}, 30);
    EXPECT_EQ(Take(s.StageNow()).Stacks, start.Stacks);
    EXPECT_FALSE(GamePlay::Instance->CurrentRopeHandle);
}

TEST(Keys, TheSelectionIsNotOutlinedOverThePauseScreen) {
    Session s(12);
    Keys(s, {"right"}, 1);
    const int selected = s.Game->SelectedRod();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(s.Game->ShownSelectedRod(), selected);
    Keys(s, {"escape"}, 10);
    EXPECT_EQ(s.Game->ShownSelectedRod(), -1) << "the ring would sit on the pause card";
    Keys(s, {"escape"}, 10);
    EXPECT_EQ(s.Game->ShownSelectedRod(), selected) << "back in play, the selection shows again";
}

TEST(Hint, TheArrowIsNotDrawnOverThePauseScreen) {
    Session s(13);
    App::ScriptCommand hint;
    hint.Op = App::ScriptOp::Hint;
    ASSERT_EQ(s.Game->Execute(hint), "");
    ASSERT_TRUE(s.Game->ShownHint());
    const std::string move = s.Game->ShownHint()->Text();
    Keys(s, {"escape"}, 10);
    ASSERT_TRUE(HintAdvisor::Instance->Shown()) << "the game's clock stops under the pause card";
    EXPECT_FALSE(s.Game->ShownHint()) << "the arrow would lie over the pause card";
    Keys(s, {"escape"}, 1);
    ASSERT_TRUE(s.Game->ShownHint()) << "back in play, the arrow shows again";
    EXPECT_EQ(s.Game->ShownHint()->Text(), move);
}

}  // namespace

#include "ui/GameScreen.h"
#include "ui/MainScreen.h"
#include "ui/UIManager.h"

namespace {

// What the specified flow shows of level 1 won by taps: the solver bot's trace hash, the
// analytics events, the screens and the stored level.
struct FlowPicture {
    std::uint64_t TraceHash = 0;
    std::vector<std::string> Events;
    std::string Screens;
    int StoredLevel = 0;
    bool operator==(const FlowPicture&) const = default;
};

FlowPicture PlayLevelOne() {
    Session s(1);
    s.Game->TraceLine();  // the start's events are not the level's
    const auto r = s.Move(1, 0);
    EXPECT_TRUE(r.Won) << r.Problem;
    s.Game->RunFrames(90);
    FlowPicture p;
    p.TraceHash = r.TraceHash;
    const auto line = s.Game->TraceLine();
    if (line.contains("analytics"))
        for (const auto& a : line["analytics"]) p.Events.push_back(a.value("name", std::string()));
    p.Screens = line["ui"]["screens"].dump();
    p.StoredLevel = line["profileLevel"].get<int>();
    return p;
}

App::ScriptCommand Command(App::ScriptOp op, double a = 0, const char* text = "") {
    App::ScriptCommand c;
    c.Op = op;
    c.A = a;
    c.Text1 = text;
    return c;
}

TEST(PlayAidSwitches, EachOneOffTakesItsButtonKeyAndCommandAndLeavesTheFlowAlone) {
    PlayAidSettings::Use(PlayAidSettings{});
    const FlowPicture baseline = PlayLevelOne();
    ASSERT_EQ(baseline.StoredLevel, 2);
    struct Case {
        const char* Switch;
        bool PlayAidSettings::*Field;
        const char* Button;  // the object that goes ("" when the aid has none)
        const char* Key;
        App::ScriptCommand Refused;
    } cases[] = {
        {"undo", &PlayAidSettings::Undo, "UndoButton", "u", Command(App::ScriptOp::Undo)},
        {"hint", &PlayAidSettings::Hint, "HintButton", "h", Command(App::ScriptOp::Hint)},
        {"levelSelect", &PlayAidSettings::LevelSelect, "LevelsButton", "l", Command(App::ScriptOp::Replay, 1)},
        {"keyboard", &PlayAidSettings::Keyboard, "", "1", Command(App::ScriptOp::Key, 0, "2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Switch);
        PlayAidSettings aids;
        aids.*c.Field = false;
        PlayAidSettings::Use(aids);
        {
            Session s(12);
            ASSERT_TRUE(s.Move(0, 1).Moves.back().Landed);  // something undo could take back
            const Picture before = Take(s.StageNow());
            // The key: nothing happens, whether the window or a script presses it.
            s.Game->PressKey(*App::GameSession::KeyFromName(c.Key));
            s.Game->RunFrames(30);
            EXPECT_EQ(Take(s.StageNow()), before);
            EXPECT_FALSE(GamePlay::Instance->CurrentRopeHandle);
            EXPECT_FALSE(HintAdvisor::Instance->Shown());
            EXPECT_EQ(GamePlay::Instance->GameState, GameState::Gaming) << "still playing, no hall";
            const std::string keyWhy = s.Game->Execute(Command(App::ScriptOp::Key, 0, c.Key));
            EXPECT_NE(keyWhy.find(std::string("\"playAids.") + c.Switch + "\": false"), std::string::npos) << keyWhy;
            // The script command: refused, naming the switch, and nothing done.
            const std::string why = s.Game->Execute(c.Refused);
            EXPECT_NE(why.find("switched off"), std::string::npos) << why;
            EXPECT_NE(why.find(std::string("\"playAids.") + c.Switch + "\": false"), std::string::npos) << why;
            s.Game->RunFrames(30);
            EXPECT_EQ(Take(s.StageNow()), before);
            EXPECT_EQ(GamePlay::Instance->CurrentLevel, 12);
            // The button: gone from the HUD, and from the hall when it shows.
            UIManager* ui = UIManager::Instance.Get();
            ASSERT_TRUE(ui && ui->GameScreen && ui->MainScreen);
            for (const auto& [name, on] :
                 {std::pair{"UndoButton", ui->GameScreen->UndoButton.Get()->ActiveInHierarchy()},
                  std::pair{"HintButton", ui->GameScreen->HintButton.Get()->ActiveInHierarchy()}})
                EXPECT_EQ(on, std::string(name) != c.Button) << name;
            ui->ShowHallUI();
            s.Game->RunFrames(2);
            EXPECT_EQ(ui->MainScreen->LevelsButton.Get()->ActiveInHierarchy(), std::string(c.Button) != "LevelsButton");
        }
        EXPECT_EQ(PlayLevelOne(), baseline) << "the specified flow with " << c.Switch << " off";
    }
    PlayAidSettings::Reload();
}

}  // namespace
