// Random play: presses, drags and releases at random moments, on several stages, checked after
// every frame against what must always hold. Each rope not yet matched has its two ends on rods,
// each end on exactly one stack and knowing which; a matched rope's ends are only on the rod
// that is pulling it away, until that rod empties. So the handles on rods (the lifted one stays
// on its stack until it leaves for another rod) change only by a match, two at a time. No rope
// turns non-finite or faults. A failing game prints its level and script, to be replayed with
// knotwork --headless --level N --script FILE.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "app/GameSession.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "platform/RopePhysics.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "tools/playtest/BoardFault.h"
#include "tests/app/PlayBinary.h"
#include "tests/app/TestStages.h"
#include "tests/support/TempDir.h"

#ifndef KW_RANDOM_GAMES
#define KW_RANDOM_GAMES 24
#endif

namespace {

int g_games = 0;
int g_dropsOnMatchingRods = 0;

// How much the games covered, for the reader of the test log.
class Coverage : public ::testing::Environment {
public:
    void TearDown() override {
        std::printf("random play: %d games, %d drops over a rod pulling its rope away\n", g_games,
                    g_dropsOnMatchingRods);
    }
};
const auto* const g_coverage = ::testing::AddGlobalTestEnvironment(new Coverage);

struct Game {
    int Level;
    uint32_t Seed;
    bool Crossed = false;  // the small crossed stage instead of the shipped one
};

class RandomPlay : public ::testing::TestWithParam<Game> {};

TEST_P(RandomPlay, NoHandleIsEverLostAndNoRopeFaults) {
    const Game g = GetParam();
    Engine::ScopedLogCapture log;
    KwTest::TempDir data;
    std::optional<KwTest::StageResources> crossed;
    std::filesystem::path resources = KW_RESOURCES_DIR;
    if (g.Crossed) resources = crossed.emplace(std::map<int, std::string>{{g.Level, KwTest::kCrossed}}).Path();
    Engine::Preferences::Install(std::make_shared<Engine::MemoryPreferences>());
    Engine::Resources::SetRoot(resources);
    App::Options opts;
    opts.Headless = true;
    opts.Level = g.Level;
    opts.Seed = g.Seed;
    App::GameSession session(opts, App::Platform{resources, data.Path(), false});
    auto err = session.Start();
    ASSERT_FALSE(err) << err->Message;
    session.RunFrames(2);
    ASSERT_TRUE(GamePlay::Instance && GamePlay::Instance->Stage);
    const int rods = static_cast<int>(GamePlay::Instance->Stage->Rods.size());
    ASSERT_GT(rods, 0);

    ++g_games;
    std::mt19937 rng(g.Seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::ostringstream script;
    int pendingFrames = 0;  // runs of single frames are written as one "frames N" line
    auto flushFrames = [&] {
        if (pendingFrames > 0) script << "frames " << pendingFrames << '\n';
        pendingFrames = 0;
    };
    auto run = [&](App::ScriptCommand c) {
        if (c.Op == App::ScriptOp::Frames) {
            pendingFrames += static_cast<int>(c.A);
        } else {
            flushFrames();
            script << App::ScriptOpName(c.Op);
            if (c.Op == App::ScriptOp::Press || c.Op == App::ScriptOp::Move || c.Op == App::ScriptOp::Release)
                script << ' ' << c.A << ' ' << c.B;
            else
                script << ' ' << static_cast<int>(c.A);
            script << '\n';
        }
        return session.Execute(c);
    };
    auto cmd = [](App::ScriptOp op, double a = 0, double b = 0) {
        App::ScriptCommand c;
        c.Op = op;
        c.A = a;
        c.B = b;
        return c;
    };
    // The player looks at the board: mostly lifts tops that can be lifted, often carries them
    // to the other end of their rope (so pairs form and wait on crossings) or to a rod that is
    // waiting or matching right now, and otherwise goes anywhere.
    auto& stage = *GamePlay::Instance->Stage;
    const RopeCollisionManager* cm = GamePlay::Instance->RopeCollisionManager.Get();
    auto liftable = [&] {
        std::vector<int> out;
        for (int i = 0; i < rods; ++i)
            if (auto top = stage.Rods[static_cast<size_t>(i)]->Peek(); top && !top->Rope->IsMatched) out.push_back(i);
        return out;
    };
    auto target = [&] {
        std::vector<int> pair, waiting, matching;
        const RopeHandle* lifted = GamePlay::Instance->CurrentRopeHandle.Get();
        for (int i = 0; i < rods; ++i) {
            const Knotwork::Rod& r = *stage.Rods[static_cast<size_t>(i)];
            if (r.IsWaitingForMatch()) waiting.push_back(i);
            if (r.IsMatchAnimating()) matching.push_back(i);
            if (auto top = r.Peek(); lifted && top && top.Get() != lifted && top->Rope == lifted->Rope)
                pair.push_back(i);
        }
        auto any = [&](const std::vector<int>& v) { return v[static_cast<size_t>(pick(static_cast<int>(v.size())))]; };
        if (!matching.empty() && pick(10) < 6) return any(matching);
        if (!waiting.empty() && pick(2) == 0) return any(waiting);
        if (!pair.empty() && pick(2) == 0) return any(pair);
        return pick(rods);
    };
    // With a pair waiting on a crossing, the player often lifts a rope that touches another,
    // the likely way to free the pair.
    auto source = [&] {
        const auto l = liftable();
        if (l.empty() || pick(8) == 0) return pick(rods);
        bool anyWaiting = false;
        for (const auto& r : stage.Rods) anyWaiting = anyWaiting || r->IsWaitingForMatch();
        std::vector<int> crossing;
        if (anyWaiting && pick(3) > 0 && cm)
            for (int i : l) {
                const Knotwork::Rod& r = *stage.Rods[static_cast<size_t>(i)];
                if (!r.IsWaitingForMatch() && cm->CheckColliding(r.Peek()->Rope)) crossing.push_back(i);
            }
        const auto& from = crossing.empty() ? l : crossing;
        return from[static_cast<size_t>(pick(static_cast<int>(from.size())))];
    };
    // Counts drops the board must refuse: the lifted handle let go over a rod pulling its
    // matched rope away.
    auto release = [&](int rod) {
        if (const auto h = GamePlay::Instance->CurrentRopeHandle; h && h->IsUp && !h->IsMoving())
            if (auto over = GamePlay::Instance->GetTarget(h->GetTransform().Position());
                over && over->IsMatchAnimating())
                ++g_dropsOnMatchingRods;
        return run(cmd(App::ScriptOp::ReleaseRod, rod));
    };
    auto matchingRod = [&] {
        for (int i = 0; i < rods; ++i)
            if (stage.Rods[static_cast<size_t>(i)]->IsMatchAnimating()) return i;
        return -1;
    };
    bool down = false;
    std::string fault;
    // Frames one at a time, so that a fault is seen on the frame it happens.
    auto wait = [&](int frames) {
        for (int i = 0; i < frames && fault.empty(); ++i) {
            run(cmd(App::ScriptOp::Frames, 1));
            fault = PlayTest::BoardFault(*GamePlay::Instance);
        }
    };
    for (int action = 0; action < 80 && fault.empty(); ++action) {
        if (GamePlay::Instance->GameState != GameState::Gaming) break;
        const int kind = pick(10);
        const bool lifted = GamePlay::Instance->CurrentRopeHandle && GamePlay::Instance->CurrentRopeHandle->IsUp;
        std::string problem;
        const int waitingRod = [&] {
            for (int i = 0; i < rods; ++i)
                if (stage.Rods[static_cast<size_t>(i)]->IsWaitingForMatch()) return i;
            return -1;
        }();
        if (!down && !lifted && waitingRod >= 0 && pick(2) == 0) {
            // A pair waits under a crossing: lift another rope's end, carry it over the pair
            // (which lifting may have freed), hold a moment and let go there.
            problem = run(cmd(App::ScriptOp::PressRod, source()));
            wait(pick(12));
            if (problem.empty() && fault.empty()) problem = run(cmd(App::ScriptOp::MoveRod, waitingRod));
            wait(pick(40));
            if (problem.empty() && fault.empty()) problem = release(waitingRod);
        } else if (!down) {
            if (kind < 4) {
                problem = run(cmd(App::ScriptOp::TapRod, lifted ? target() : source()));
            } else if (kind < 8) {
                problem = run(cmd(App::ScriptOp::PressRod, lifted ? target() : source()));
                down = true;
            } else if (kind < 9) {
                problem = run(cmd(App::ScriptOp::Press, pick(1080), pick(1920)));
                down = true;
            } else {
                wait(pick(60));
            }
        } else if (const int m = matchingRod(); lifted && m >= 0 && pick(2) == 0) {
            // A pair has just begun to match while a handle is held: carry it over that rod,
            // hold a moment and let go, as a player chasing the animation would.
            problem = run(cmd(App::ScriptOp::MoveRod, m));
            wait(pick(20));
            if (problem.empty() && fault.empty()) problem = release(m);
            down = false;
        } else {
            if (kind < 4) {
                problem = run(cmd(App::ScriptOp::MoveRod, target()));
            } else if (kind < 5) {
                problem = run(cmd(App::ScriptOp::Move, pick(1080), pick(1920)));
            } else if (kind < 8) {
                problem = release(target());
                down = false;
            } else if (kind < 9) {
                problem = run(cmd(App::ScriptOp::Release, pick(1080), pick(1920)));
                down = false;
            } else {
                wait(pick(40));
            }
        }
        ASSERT_EQ(problem, "");
        if (fault.empty()) fault = PlayTest::BoardFault(*GamePlay::Instance);
        // Random times: often the next frame, sometimes in the middle of a motion or a match.
        if (fault.empty()) wait(pick(3) == 0 ? pick(45) : pick(4));
    }
    if (down && fault.empty()) run(cmd(App::ScriptOp::Release, 540, 960));
    // Left alone, the board comes to rest: nothing moves, nothing matches, no press is kept.
    if (fault.empty()) wait(180);
    auto& gp = *GamePlay::Instance;
    if (fault.empty() && (gp.IsMatching || gp.HasBufferedPress())) fault = "still matching, or a press still kept";
    if (fault.empty())
        if (auto h = gp.CurrentRopeHandle; h && h->IsMoving()) fault = "the lifted handle never came to rest";
    if (fault.empty() && log.ContainsSubstring("faulted")) fault = "a rope faulted";
    flushFrames();
    EXPECT_EQ(fault, "") << "level " << g.Level << ", seed " << g.Seed << ", after this script:\n" << script.str();
}

std::vector<Game> Games() {
    // Stages of every size the levels reach: two rods, the first crossings, four, five and
    // more rods and ropes.
    // more rods and ropes; and a small stage where a pair waits under a crossing rope until
    // that rope is lifted, so matches begin while a handle is held.
    const int levels[] = {2, 3, 6, 9, 14, 21, 30, 42};
    std::vector<Game> out;
    for (int i = 0; i < KW_RANDOM_GAMES; ++i) {
        const bool crossed = i % 3 == 2;
        out.push_back({crossed ? 3 : levels[i % 8], 1000u + static_cast<uint32_t>(i), crossed});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Stages, RandomPlay, ::testing::ValuesIn(Games()),
                         [](const ::testing::TestParamInfo<Game>& info) {
                             return std::string(info.param.Crossed ? "Crossed"
                                                                   : "Level" + std::to_string(info.param.Level)) +
                                    "Seed" + std::to_string(info.param.Seed);
                         });

}  // namespace
