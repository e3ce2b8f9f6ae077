// Records per level and replaying earlier levels, on the real game in-process: a win writes the
// fewest moves and the shortest-solution mark; a replayed win keeps the stored level; damaged
// record entries read as none and the next win writes sound ones.
#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "platform/engine/ui/UISnapshot.h"
#include "player/Game.h"
#include "player/LevelRecords.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Stage.h"
#include "tests/support/HeadlessSession.h"
#include "ui/MainScreen.h"
#include "ui/UIManager.h"

namespace {

// Runs the real game at a chosen level and feeds it single script commands. In the tests below the
// level passed in is both the one being played and the stored level, so Session(3) makes levels 1
// and 2 earlier ones to replay.
struct Session : KwTest::HeadlessSession {
    explicit Session(int level) : HeadlessSession(level, KW_RESOURCES_DIR) {}
    // The answer is Execute's: an empty string when the command was accepted, otherwise the reason
    // it was refused. Which argument counts depends on the command: Replay reads its level from a,
    // while Click and Key read a name from text.
    std::string Run(App::ScriptOp op, double a = 0, const std::string& text = {}) {
        App::ScriptCommand c;
        c.Op = op;
        c.A = a;
        c.Text1 = text;
        return Game->Execute(c);
    }
    // Level 1 holds one rope: the handle on rod 1 set on rod 0 pairs it and wins.
    void WinLevelOne() {
        // The move below only fits level 1. An ASSERT in a helper returns from the helper alone,
        // so the calling test runs on and its own checks must still make sense after a failure
        // here.
        ASSERT_EQ(GamePlay::Instance->CurrentLevel, 1);
        const auto r = App::Autoplay::Play(*Game, {{1, 0}});
        ASSERT_TRUE(r.Won) << r.Problem;
        Game->RunFrames(90);  // the success routine stores what the win earned
        ASSERT_EQ(GamePlay::Instance->GameState, GameState::Result);
    }
};

TEST(LevelRecords, AWinWritesTheFewestMovesAndTheShortestMark) {
    Session s(1);
    // Nothing is stored for level 1 yet, so the record read after the win can only come from that
    // win.
    EXPECT_FALSE(LevelRecords::Get(1));
    const int shortest = GamePlay::Instance->Stage->FewestMoves;
    ASSERT_EQ(shortest, 1) << "level 1's recorded solution is one move";
    s.WinLevelOne();
    const auto r = LevelRecords::Get(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FewestMoves, 1);
    EXPECT_TRUE(r->Shortest);
    // Reading the raw entries pins the key names, the level number appended to each. Renaming a
    // key would leave records that players already have unread, even though Get and NoteWin still
    // agreed with each other.
    EXPECT_EQ(Engine::Preferences::GetInt("LevelRecordMoves_1", 0), 1);
    EXPECT_EQ(Engine::Preferences::GetInt("LevelRecordShortest_1", 0), 1);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 2) << "a first win raises the stored level as before";
}

TEST(LevelRecords, KeepTheFewestMovesAndTheMarkOnceEarned) {
    // No game runs here; NoteWin is called directly on a fresh in-memory store. Level 5 must start
    // without a record, or the first row could not expect its own 7 moves back.
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    // The rows build on one another, so their order matters: the Want columns give the record
    // after that win and all those above it. Count and mark are kept apart. The mark is earned by
    // the win in 4 moves and survives the last row, which lowers the count to 3 with no shortest
    // to compare against.
    struct Case {
        int Moves, Shortest;
        int WantMoves;
        bool WantMark;
    } wins[] = {
        {7, 4, 7, false},  // first win, over the shortest
        {9, 4, 7, false},  // worse: the record stands
        {4, 4, 4, true},   // matched the shortest
        {6, 4, 4, true},   // worse again: the mark stays
        {3, 0, 3, true},   // no known shortest (a stage without a solution): fewer still counts
    };
    for (const auto& w : wins) {
        // NoteWin returns the record as it now stands, not the win passed in: 9 moves after 7
        // gives back 7.
        const auto r = LevelRecords::NoteWin(5, w.Moves, w.Shortest);
        EXPECT_EQ(r.FewestMoves, w.WantMoves) << w.Moves;
        EXPECT_EQ(r.Shortest, w.WantMark) << w.Moves;
        ASSERT_TRUE(LevelRecords::Get(5));
        EXPECT_EQ(LevelRecords::Get(5)->FewestMoves, w.WantMoves);
    }
    EXPECT_FALSE(LevelRecords::Get(6)) << "records are per level";
}

TEST(LevelRecords, DamagedEntriesReadAsNoneAndTheNextWinWritesSoundOnes) {
    struct Case {
        const char* What;
        void (*Spoil)();
    } cases[] = {
        {"text for the count", [] { Engine::Preferences::SetString("LevelRecordMoves_1", "lots"); }},
        {"count below one", [] { Engine::Preferences::SetInt("LevelRecordMoves_1", -3); }},
        {"mark not 0/1",
         [] {
             // A count of 2 is sound by itself, so only the mark of 7 can make this entry read as
             // none.
             Engine::Preferences::SetInt("LevelRecordMoves_1", 2);
             Engine::Preferences::SetInt("LevelRecordShortest_1", 7);
         }},
    };
    for (const auto& c : cases) {
        // Each case gets its own session, since the win of the case before has raised the level
        // and written a sound record. The damage is done after the session starts and before the
        // win, so the win has to replace it.
        Session s(1);
        c.Spoil();
        EXPECT_FALSE(LevelRecords::Get(1)) << c.What;
        s.WinLevelOne();
        const auto r = LevelRecords::Get(1);
        ASSERT_TRUE(r) << c.What;
        EXPECT_EQ(r->FewestMoves, 1) << c.What;
        EXPECT_TRUE(r->Shortest) << c.What;
        EXPECT_EQ(GGame::Game::User().LevelNum(), 2) << c.What << ": the profile is untouched";
    }
}

TEST(Replay, AWonReplayKeepsTheStoredLevelAndNextPlaysIt) {
    Session s(3);
    ASSERT_EQ(s.Run(App::ScriptOp::Replay, 1), "");
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 1);
    // ReplayLevel holds the number of the level being replayed and is 0 in ordinary play, as the
    // end of this test checks.
    EXPECT_EQ(GamePlay::Instance->ReplayLevel(), 1);
    s.WinLevelOne();
    EXPECT_EQ(GGame::Game::User().LevelNum(), 3) << "a replayed win does not move the stored level";
    EXPECT_EQ(Engine::Preferences::GetInt("LevelNum", 0), 3);
    ASSERT_TRUE(LevelRecords::Get(1)) << "a replayed win still writes its record";
    ASSERT_EQ(s.Run(App::ScriptOp::Click, 0, "Next"), "");
    s.Game->RunFrames(30);
    // Counting on from the level just won would give 2; the stored level 3 is what tells the two
    // apart.
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 3) << "after a replay the stored level is played";
    EXPECT_EQ(GamePlay::Instance->ReplayLevel(), 0);
}

TEST(Replay, ALevelNotReachedIsRefusedAndNothingChanges) {
    Session s(3);
    // Level 4 is the first one past the stored level 3, so this checks the edge of what may be
    // replayed.
    const std::string why = s.Run(App::ScriptOp::Replay, 4);
    EXPECT_NE(why.find("level 4 is not reached"), std::string::npos) << why;
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 3);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 3);
}

TEST(Replay, ScriptLineIsCheckedWhole) {
    EXPECT_EQ(App::ParseScript("replay 2").Commands.at(0).Op, App::ScriptOp::Replay);
    // In turn: no number, a number below 1, a word instead of a number, and something left over
    // after a good number. All four must give the same message.
    for (const char* bad : {"replay", "replay 0", "replay two", "replay 1 2"})
        EXPECT_NE(App::ParseScript(bad).Error.find("replay takes a level number"), std::string::npos) << bad;
}

// What the screen shows under a cell of the hall's grid: a text, or "(none)".
std::string CellText(App::GameSession& game, const std::string& cell, const std::string& child) {
    // The snapshot shows the world at the moment it is taken, so each call takes a new one. A
    // missing node gives "(none)" and not an empty string, which keeps an absent cell apart from
    // one with no text.
    const auto shot = Engine::UISnapshot::Take(game.World());
    const auto* item = shot.Find(cell + "/" + child);
    return item ? item->Text : "(none)";
}
// The mark is a node that is either there or not, so finding it is the whole test.
bool CellMarked(App::GameSession& game, const std::string& cell) {
    return Engine::UISnapshot::Take(game.World()).Find(cell + "/Mark") != nullptr;
}

TEST(LevelSelect, TheHallShowsEachReachedLevelWithItsRecordAndATapReplaysIt) {
    Session s(4);
    LevelRecords::NoteWin(1, 1, 1);  // matched the shortest
    LevelRecords::NoteWin(2, 9, 4);  // won, the long way
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "l"), "");
    s.Game->RunFrames(5);
    MainScreen* hall = UIManager::Instance->MainScreen.Get();
    ASSERT_TRUE(hall && hall->Object().ActiveInHierarchy()) << "the key leaves play for the hall";
    ASSERT_TRUE(hall->LevelsOpen());
    struct Cell {
        const char* Name;
        const char* Record;
        bool Mark;
    } cells[] = {
        {"Level_1", "1 move", true}, {"Level_2", "9 moves", false}, {"Level_3", "-", false}, {"Level_4", "-", false}};
    for (const auto& c : cells) {
        EXPECT_EQ(CellText(*s.Game, c.Name, "Record"), c.Record) << c.Name;
        EXPECT_EQ(CellMarked(*s.Game, c.Name), c.Mark) << c.Name;
        // "Level_" is six characters long, so substr(6) turns "Level_4" into "4", the number the
        // cell must show.
        EXPECT_EQ(CellText(*s.Game, c.Name, "Number"), std::string(c.Name).substr(6)) << c.Name;
    }
    EXPECT_EQ(CellText(*s.Game, "Level_5", "Number"), "(none)") << "a level not reached has no cell";
    // A tap on level 2 replays it; the stored level stays.
    ASSERT_EQ(s.Run(App::ScriptOp::Click, 0, "Level_2"), "");
    s.Game->RunFrames(5);
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 2);
    EXPECT_EQ(GamePlay::Instance->ReplayLevel(), 2);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 4);
    EXPECT_FALSE(hall->Object().ActiveInHierarchy()) << "the level is played, the hall is gone";
    // From the hall again, the stored level's cell plays it the usual way.
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "l"), "");
    // No frames are run between the key and this click, so the cells must be there to tap as soon
    // as the key has been handled.
    ASSERT_EQ(s.Run(App::ScriptOp::Click, 0, "Level_4"), "");
    s.Game->RunFrames(5);
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 4);
    EXPECT_EQ(GamePlay::Instance->ReplayLevel(), 0);
}

}  // namespace

namespace {

TEST(LevelSelect, EveryLevelReachedShowsAPageAtATimeWithItsRecord) {
    // 65 levels reached: three pages of 30, opened on the one holding the stored level.
    Session s(65);
    LevelRecords::NoteWin(2, 3, 3);    // page 1, matched the shortest
    LevelRecords::NoteWin(44, 12, 9);  // page 2
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "l"), "");
    s.Game->RunFrames(2);
    MainScreen* hall = UIManager::Instance->MainScreen.Get();
    ASSERT_TRUE(hall && hall->LevelsOpen());
    auto shown = [&](int level) { return CellText(*s.Game, "Level_" + std::to_string(level), "Number"); };
    auto bar = [&](const char* node) {
        return Engine::UISnapshot::Take(s.Game->World()).Find(std::string("PageBar/") + node) != nullptr;
    };
    auto label = [&] {
        const auto shot = Engine::UISnapshot::Take(s.Game->World());
        const auto* item = shot.Find("PageBar/PageLabel");
        return item ? item->Text : std::string("(none)");
    };
    // Each row starts from the page the row above left open: 3, 3, 2, 1, 1, 2, 3, 2. With 30
    // levels a page, page 2 runs from 31 to 60, and page 3 stops at 65, the last level reached.
    // The left and right keys turn pages just as pageup and pagedown do.
    struct Step {
        const char* How;  // a button to click or a key to press
        bool Click;
        int First, Last;  // the levels on the page shown after it
        const char* Label;
        bool Previous, Next;  // which page buttons show
    } steps[] = {
        {"", false, 61, 65, "Levels 61-65 (page 3 of 3)", true, false},
        {"pagedown", false, 61, 65, "Levels 61-65 (page 3 of 3)", true, false},  // past the end: stays
        {"PreviousPage", true, 31, 60, "Levels 31-60 (page 2 of 3)", true, true},
        {"pageup", false, 1, 30, "Levels 1-30 (page 1 of 3)", false, true},
        {"left", false, 1, 30, "Levels 1-30 (page 1 of 3)", false, true},
        {"NextPage", true, 31, 60, "Levels 31-60 (page 2 of 3)", true, true},
        {"right", false, 61, 65, "Levels 61-65 (page 3 of 3)", true, false},
        {"left", false, 31, 60, "Levels 31-60 (page 2 of 3)", true, true},
    };
    for (const auto& st : steps) {
        // The first row has an empty name and presses nothing: it checks the page the grid opens
        // on.
        if (*st.How) {
            ASSERT_EQ(s.Run(st.Click ? App::ScriptOp::Click : App::ScriptOp::Key, 0, st.How), "") << st.How;
        }
        s.Game->RunFrames(1);
        EXPECT_EQ(shown(st.First), std::to_string(st.First)) << st.How;
        EXPECT_EQ(shown(st.Last), std::to_string(st.Last)) << st.How;
        // The neighbours on both sides must be absent. This needs no special case at the ends:
        // before page 1 comes level 0, which does not exist, and after page 3 comes level 66,
        // which is not reached.
        EXPECT_EQ(shown(st.First - 1), "(none)") << st.How << ": one page at a time";
        EXPECT_EQ(shown(st.Last + 1), "(none)") << st.How;
        EXPECT_EQ(label(), st.Label) << st.How;
        EXPECT_EQ(bar("PreviousPage"), st.Previous) << st.How;
        EXPECT_EQ(bar("NextPage"), st.Next) << st.How;
    }
    // Page 2 shows its own records; page 1 too, and a tap there replays that level.
    EXPECT_EQ(CellText(*s.Game, "Level_44", "Record"), "12 moves");
    EXPECT_FALSE(CellMarked(*s.Game, "Level_44"));
    // The steps above end on page 2, so one pageup brings up page 1, where the cell of level 2 can
    // be read and tapped.
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "pageup"), "");
    EXPECT_EQ(CellText(*s.Game, "Level_2", "Record"), "3 moves");
    EXPECT_TRUE(CellMarked(*s.Game, "Level_2"));
    ASSERT_EQ(s.Run(App::ScriptOp::Click, 0, "Level_2"), "");
    s.Game->RunFrames(5);
    EXPECT_EQ(GamePlay::Instance->CurrentLevel, 2);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 65);
}

TEST(LevelSelect, OnePageShowsNoPageBarAndEscapeClosesTheGrid) {
    Session s(4);
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "l"), "");
    s.Game->RunFrames(2);
    const auto shot = Engine::UISnapshot::Take(s.Game->World());
    for (const char* node : {"PageBar/PreviousPage", "PageBar/NextPage", "PageBar/PageLabel"})
        EXPECT_EQ(shot.Find(node), nullptr) << node;
    // Shows that the grid is really open; with a closed grid the page bar would be missing as well
    // and the checks above would prove nothing.
    EXPECT_EQ(CellText(*s.Game, "Level_1", "Number"), "1");
    MainScreen* hall = UIManager::Instance->MainScreen.Get();
    // The first escape closes only the grid. The hall under it must stay active, which is why both
    // are checked.
    ASSERT_EQ(s.Run(App::ScriptOp::Key, 0, "escape"), "");
    EXPECT_FALSE(hall->LevelsOpen());
    EXPECT_TRUE(hall->Object().ActiveInHierarchy()) << "the hall stays";
}

}  // namespace
