// A restless player at an uneven frame rate: every input the window has (presses, drags and
// releases anywhere, taps, the play keys, undo, hint, reset, skip, pause, focus loss, the
// result card's button, replays of earlier levels) at random moments, on levels across the
// whole table, with frame times as the window hands them (from 1/60 s to hitches the clock
// clamps). After every frame the board must hold (see BoardFault.h); at the end, left alone,
// it comes to rest; no rope faults. A failing game prints its level, seed and what it did.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <sstream>

#include "app/GameSession.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "player/Game.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "tools/playtest/BoardFault.h"
#include "tests/support/TempDir.h"
#include "ui/PausedScreen.h"

#ifndef KW_CHAOS_GAMES
#define KW_CHAOS_GAMES 12
#endif

namespace {

struct Game {
    int Level;
    uint32_t Seed;
};

int g_games = 0, g_levelsBuilt = 0, g_matches = 0, g_wins = 0;

// How much the games covered, for the reader of the test log.
class Coverage : public ::testing::Environment {
public:
    void TearDown() override {
        std::printf("player chaos: %d games, %d stages built, %d ropes matched, %d levels won\n", g_games,
                    g_levelsBuilt, g_matches, g_wins);
    }
};
const auto* const g_coverage = ::testing::AddGlobalTestEnvironment(new Coverage);

int MatchedRopes(const GamePlay& gp) {
    int n = 0;
    if (const ::Stage* stage = gp.Stage.Get())
        for (const auto& rope : stage->Ropes) n += rope && rope->IsMatched ? 1 : 0;
    return n;
}

class PlayerChaos : public ::testing::TestWithParam<Game> {};

TEST_P(PlayerChaos, BoardHoldsWhateverThePlayerDoes) {
    const Game g = GetParam();
    Engine::ScopedLogCapture log;
    KwTest::TempDir data;
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    Engine::Resources::SetRoot(KW_RESOURCES_DIR);
    App::Options opts;
    opts.Headless = true;
    opts.Level = g.Level;
    opts.Seed = g.Seed;
    App::GameSession session(opts, App::Platform{KW_RESOURCES_DIR, data.Path(), false});
    auto err = session.Start();
    ASSERT_FALSE(err) << err->Message;
    session.RunFrames(2);
    ASSERT_TRUE(GamePlay::Instance && GamePlay::Instance->Stage);

    std::mt19937 rng(g.Seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::ostringstream did;  // what the player did, for the failure message
    std::string fault;
    Engine::Ref<::Stage> checkedStage;
    int matched = 0;
    ++g_games;
    // One frame of the given length. A stage built inside a frame (by a pointer on a button, an
    // ad's reward) gathers its handles on its first frame, so it is checked from then on.
    auto check = [&] {
        GamePlay* gp = GamePlay::Instance.Get();
        if (!gp) {
            fault = "the controller is gone";
            return;
        }
        if (gp->Stage != checkedStage) {
            checkedStage = gp->Stage;
            matched = 0;
            ++g_levelsBuilt;
            return;
        }
        fault = PlayTest::BoardFault(*gp);
        if (const int m = MatchedRopes(*gp); m != matched) {
            g_matches += m > matched ? m - matched : 0;
            g_wins += gp->IsLevelWon() && m > matched ? 1 : 0;
            matched = m;
        }
    };
    auto frame = [&](double seconds) {
        session.Step(seconds);
        check();
    };
    const double lengths[] = {1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 30, 0.05, 0.1, 0.25, 0.5};
    auto wait = [&](int frames) {
        for (int i = 0; i < frames && fault.empty(); ++i) frame(lengths[pick(8)]);
    };
    auto rodCount = [] {
        const GamePlay* gp = GamePlay::Instance.Get();
        return gp && gp->Stage ? static_cast<int>(gp->Stage->Rods.size()) : 0;
    };
    const glm::vec2 screen{static_cast<float>(Engine::Device::ScreenWidth()),
                           static_cast<float>(Engine::Device::ScreenHeight())};
    auto anywhere = [&] { return glm::vec2(pick(static_cast<int>(screen.x)), pick(static_cast<int>(screen.y))); };
    // Runs a command the way the script reader does (it steps a frame); a command the game
    // refuses (a button not shown, a level not reached) does nothing, not even a frame.
    auto exec = [&](App::ScriptOp op, double a = 0, double b = 0, std::string text = {}) {
        App::ScriptCommand c;
        c.Op = op;
        c.A = a;
        c.B = b;
        c.Text1 = std::move(text);
        did << App::ScriptOpName(op) << ' ' << a << ' ' << b << ' ' << c.Text1 << '\n';
        if (op == App::ScriptOp::Frames) {
            wait(static_cast<int>(a));
            return;
        }
        // Each command steps one frame of 1/60 s itself, except one the game refuses.
        const uint64_t before = session.World().FrameCount();
        session.Execute(c);
        if (session.World().FrameCount() != before) check();
    };
    auto pairRod = [&](int rods) {
        const GamePlay& gp = *GamePlay::Instance;
        const RopeHandle* lifted = gp.CurrentRopeHandle.Get();
        if (lifted && gp.Stage && pick(3) > 0)
            for (int i = 0; i < rods; ++i)
                if (auto top = gp.Stage->Rods[static_cast<size_t>(i)]->Peek();
                    top && top.Get() != lifted && top->Rope == lifted->Rope)
                    return i;
        return pick(rods);
    };
    const char* const keys[] = {"1",    "2",     "3",     "4", "5",      "6", "9",      "left", "right", "up",
                                "down", "enter", "enter", "u", "ctrl+z", "h", "escape", "r",    "l"};
    const char* const buttons[] = {"UndoButton",  "HintButton", "ResetButton", "SkipButton",
                                   "PauseButton", "Resume",     "Next",        "SoundButton"};
    for (int action = 0; action < 160 && fault.empty(); ++action) {
        const int rods = rodCount();
        const int kind = pick(24);
        if (rods > 0 && kind < 5) {
            exec(App::ScriptOp::TapRod, pick(rods));
        } else if (rods > 0 && kind < 9) {
            // With a handle up, often the rod whose top is the other end of its rope, so that
            // pairs form and matches run while the player goes on.
            exec(App::ScriptOp::TapRod, pairRod(rods));
        } else if (rods > 0 && kind < 13) {
            // A drag: press, wander over rods (holding over some), let go on a rod or anywhere.
            exec(App::ScriptOp::PressRod, pick(rods));
            for (int step = pick(4); step > 0 && fault.empty(); --step) {
                exec(App::ScriptOp::MoveRod, pick(rodCount() > 0 ? rodCount() : 1));
                exec(App::ScriptOp::Frames, pick(25));
            }
            if (pick(4) == 0) {
                const glm::vec2 p = anywhere();
                exec(App::ScriptOp::Release, p.x, p.y);
            } else if (rodCount() > 0) {
                exec(App::ScriptOp::ReleaseRod, pairRod(rodCount()));
            }
        } else if (kind < 14) {
            const glm::vec2 p = anywhere(), q = anywhere();
            exec(App::ScriptOp::Press, p.x, p.y);
            exec(App::ScriptOp::Move, q.x, q.y);
            exec(App::ScriptOp::Frames, pick(20));
            exec(App::ScriptOp::Release, q.x, q.y);
        } else if (kind < 18) {
            exec(App::ScriptOp::Key, 0, 0, keys[pick(pick(4) == 0 ? 19 : 17)]);
        } else if (kind < 20) {
            exec(App::ScriptOp::Click, 0, 0, buttons[pick(8)]);
        } else if (kind < 21) {
            exec(App::ScriptOp::Focus, 0, 0, pick(2) ? "lost" : "gained");
        } else if (kind < 22) {
            exec(pick(2) ? App::ScriptOp::Undo : App::ScriptOp::Hint);
        } else if (kind < 23 && pick(4) == 0) {
            exec(App::ScriptOp::Replay, 1 + pick(GGame::Game::User().LevelNum()));
        } else {
            exec(App::ScriptOp::Frames, pick(3) == 0 ? pick(90) : pick(6));
        }
        if (fault.empty()) wait(pick(3) == 0 ? pick(40) : pick(4));
    }
    // Let go, close whatever is open, and leave it alone: the board comes to rest.
    if (fault.empty()) exec(App::ScriptOp::Release, screen.x * 0.5, screen.y * 0.5);
    for (int i = 0; i < 3 && fault.empty(); ++i) {
        if (!session.AdCardShown() && !PausedScreen::Instance()) break;
        exec(App::ScriptOp::Key, 0, 0, "escape");
    }
    if (fault.empty()) wait(240);
    if (fault.empty()) {
        const GamePlay& gp = *GamePlay::Instance;
        if (gp.IsMatching || gp.HasBufferedPress()) fault = "still matching, or a press still kept";
        if (auto h = gp.CurrentRopeHandle; h && h->IsMoving()) fault = "the lifted handle never came to rest";
    }
    if (fault.empty() && log.ContainsSubstring("faulted")) fault = "a rope faulted";
    EXPECT_EQ(fault, "") << "level " << g.Level << ", seed " << g.Seed << ", after:\n" << did.str();
}

std::vector<Game> Games() {
    // Levels across the table: the tutorial, the lessons, the heaviest stages, and rows past
    // the fifty stages where the table repeats them.
    const int levels[] = {1, 4, 7, 12, 18, 25, 33, 41, 45, 50, 56, 60};
    std::vector<Game> out;
    for (int i = 0; i < KW_CHAOS_GAMES; ++i) out.push_back({levels[i % 12], 2000u + static_cast<uint32_t>(i)});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayerChaos, ::testing::ValuesIn(Games()),
                         [](const ::testing::TestParamInfo<Game>& info) {
                             return "Level" + std::to_string(info.param.Level) + "Seed" +
                                    std::to_string(info.param.Seed);
                         });

}  // namespace
