// The camera frames each stage once, from its rods and its ropes' lengths:
// everything the player can touch stays inside the play rect (between the
// HUD and the banner, 8 px clear) on any screen shape, and a swinging or
// shrinking rope never moves the camera or the table.
#include "tests/puzzle/PuzzleFixture.h"

#include <algorithm>

#include "platform/RopePhysics.h"
#include "puzzle/Rope.h"
#include "puzzle/StageCameraFramer.h"

using PuzzleTest::Scene;

namespace {

struct Screen {
    int W, H;
};

TEST(FramingScenario, RodsLiftedHandlesAndTheBoardFitThePlayRectOnEveryScreenShape) {
    const Screen screens[] = {{1080, 1920}, {1920, 1080}, {720, 1280}, {1280, 1280}};
    for (int level : {1, 7, 20, 45}) {
        Scene s({}, level);
        ASSERT_TRUE(s.Game->Stage) << "level " << level;
        s.Seconds(0.2);  // the ropes load: their lengths join the board
        for (const Screen& sc : screens) {
            Engine::Device::SetScreenSize(sc.W, sc.H);
            const StageCameraFramer::Framing f;
            StageCameraFramer::Frame(*s.Camera, s.Game->Stage.Get(), f);
            const float dp = float(sc.H) / 640.0f;
            const float bottom = 50.0f * dp + 8.0f, top = float(sc.H) - 72.0f * dp - 8.0f;
            auto inside = [&](glm::vec3 p, const char* what) {
                const glm::vec2 q = s.ScreenOf(p);
                EXPECT_GE(q.x, 8.0f) << what << " level " << level << " at " << sc.W << "x" << sc.H;
                EXPECT_LE(q.x, float(sc.W) - 8.0f) << what << " level " << level << " at " << sc.W << "x" << sc.H;
                EXPECT_GE(q.y, bottom) << what << " level " << level << " at " << sc.W << "x" << sc.H;
                EXPECT_LE(q.y, top) << what << " level " << level << " at " << sc.W << "x" << sc.H;
            };
            for (auto& rod : s.Game->Stage->Rods) {
                const glm::vec3 p = rod->GetTransform().Position();
                inside(p + glm::vec3(0.0f, 0.0f, 0.3f), "a rod's base, front of its bottom handle");
                inside(p + glm::vec3(0.0f, f.LiftHeight, 0.0f), "a handle lifted above its rod");
            }
            const glm::vec4 b = StageCameraFramer::BoardOf(s.Game->Stage.Get(), f);
            for (glm::vec3 c :
                 {glm::vec3(b.x, 0, b.y), glm::vec3(b.z, 0, b.y), glm::vec3(b.x, 0, b.w), glm::vec3(b.z, 0, b.w)})
                inside(c, "a corner of the board");
        }
        Engine::Device::SetScreenSize(Scene::Width, Scene::Height);
    }
}

// Sets the screen and frames the stage with the tutorial cards' lowest edge `cardsFromTopDp`
// below the top of the screen.
StageCameraFramer::Framing FrameUnderCards(Scene& s, Screen screen, float cardsFromTopDp) {
    Engine::Device::SetScreenSize(screen.W, screen.H);
    StageCameraFramer::Framing f;
    f.CardsBottomPx = float(screen.H) - cardsFromTopDp * float(screen.H) / 640.0f;
    StageCameraFramer::Frame(*s.Camera, s.Game->Stage.Get(), f);
    return f;
}

TEST(FramingScenario, TutorialCardsOverThePlayAreaPushTheStageBelowThem) {
    // The cards' lowest edge as the level-7 guide lays it out (276 dp from
    // the top), and lower than the play rect could make room for.
    const struct {
        Screen S;
        float CardsFromTopDp;
    } cases[] = {{{1280, 720}, 276.0f}, {{1080, 1920}, 276.0f}, {{720, 1280}, 276.0f}, {{1280, 720}, 600.0f}};
    Scene s({}, 7);
    ASSERT_TRUE(s.Game->Stage);
    s.Seconds(0.2);
    for (const auto& c : cases) {
        const float dp = float(c.S.H) / 640.0f;
        const StageCameraFramer::Framing f = FrameUnderCards(s, c.S, c.CardsFromTopDp);
        // Never squeezed under a quarter of the screen: then the cards give way.
        const float top = std::max(f.CardsBottomPx, 50.0f * dp + 12.0f * dp + 0.25f * float(c.S.H) + 12.0f * dp) - 8.0f;
        for (auto& rod : s.Game->Stage->Rods) {
            const glm::vec3 p = rod->GetTransform().Position();
            for (const glm::vec3 q : {p, p + glm::vec3(0.0f, f.LiftHeight, 0.0f)})
                EXPECT_LE(s.ScreenOf(q).y, top) << c.S.W << "x" << c.S.H << ", cards to " << c.CardsFromTopDp << " dp";
        }
    }
    Engine::Device::SetScreenSize(Scene::Width, Scene::Height);
}

TEST(FramingScenario, TheDragsPlayfieldEndsBelowTheTutorialCards) {
    // With the cards over the top of the play area, the far edge of where a handle may be
    // dragged shows below their lowest edge, so a dragged handle never goes under a card.
    const struct {
        Screen S;
        float CardsFromTopDp;
    } cases[] = {{{1280, 720}, 276.0f}, {{720, 1280}, 276.0f}, {{1080, 1920}, 320.0f}};
    Scene s({}, 7);
    ASSERT_TRUE(s.Game->Stage);
    s.Seconds(0.2);
    const float plane = -s.RodAt(0).MovePlane.Distance;
    const glm::vec4 table = StageCameraFramer::TableOf(s.Game->Stage.Get(), {});
    for (const auto& c : cases) {
        const StageCameraFramer::Framing f = FrameUnderCards(s, c.S, c.CardsFromTopDp);
        const glm::vec4 field = StageCameraFramer::PlayfieldOf(*s.Camera, *s.Game->Stage, table, f);
        const float farRow = s.ScreenOf({0.5f * (field.x + field.z), plane, field.y}).y;
        EXPECT_LE(farRow, f.CardsBottomPx) << c.S.W << "x" << c.S.H << ": the far edge lies under the cards";
        EXPECT_LT(field.y, field.w);
    }
    Engine::Device::SetScreenSize(Scene::Width, Scene::Height);
}

TEST(FramingScenario, NeitherASwingingRopeNorAMatchMovesTheCameraOrTheTable) {
    Scene s({}, 1);
    auto framer = s.Camera->Object().AddComponent<StageCameraFramer>();
    s.Seconds(0.3);  // framed, and again once the ropes' lengths are known
    const glm::vec3 cam = s.Camera->GetTransform().Position();
    const glm::vec4 board = framer->Board();
    EXPECT_GT(board.z - board.x, 2.0f);
    // Lift the end on rod 1 and drag it about so the rope swings.
    s.Press(s.RodPoint(1));
    s.Seconds(0.2);
    for (int i = 0; i < 30; ++i) {
        const glm::vec3 rod = s.RodAt(1).GetTransform().Position();
        s.Move(s.ScreenOf(rod + glm::vec3(0.8f * std::sin(0.4f * float(i)), 1.45f, 0.6f * std::cos(0.3f * float(i)))));
    }
    s.Release(s.RodPoint(1));
    s.Settle();
    EXPECT_EQ(s.Camera->GetTransform().Position(), cam) << "the drag moved the camera";
    EXPECT_EQ(framer->Board(), board) << "the drag grew the table";
    // The match: the rope shrinks into its rod and goes.
    s.MoveHandle(1, 0);
    ASSERT_TRUE(s.RopeAt(0).IsMatched);
    EXPECT_EQ(s.Camera->GetTransform().Position(), cam) << "the match moved the camera";
    EXPECT_EQ(framer->Board(), board) << "the match shrank the table";
}

TEST(FramingScenario, ARopeDoubledBackOntoAnOuterRodStaysOnTheTable) {
    // Moves that bring both ends of a rope onto a rod at the edge of the stage: the rope lies
    // out from that rod as a loop, wherever its ends started. Level 24's ropes start between
    // neighbouring rods of its ring, and its doubled ropes once lay half a unit past the table
    // (drawn then no larger than the board the camera frames).
    const struct { int Level, From, To; } cases[] = {{24, 4, 2}, {24, 2, 4}, {24, 3, 1}, {3, 2, 3}};
    for (const auto& c : cases) {
        Scene s({}, c.Level);
        ASSERT_TRUE(s.Game->Stage) << "level " << c.Level;
        s.Seconds(0.3);  // the ropes load: their lengths join the board
        const glm::vec4 board = StageCameraFramer::TableOf(s.Game->Stage.Get(), {});
        // The camera still frames the board, which the table only ever contains.
        const glm::vec4 framed = StageCameraFramer::BoardOf(s.Game->Stage.Get(), {});
        EXPECT_TRUE(board.x <= framed.x && board.y <= framed.y && board.z >= framed.z && board.w >= framed.w);
        s.Tap(s.RodPoint(c.From));
        s.Seconds(0.15);
        s.Tap(s.RodPoint(c.To));
        // Every frame until the rope has come to rest (or been pulled into its rod): each
        // particle on the table, a rope's thickness allowed at its edge.
        float worst = 0.0f;
        for (int f = 0; f < 240; ++f) {
            s.Step();
            for (auto& rope : s.Game->Stage->Ropes) {
                auto sim = rope->SimulatedRope();
                if (rope->IsMatched || !sim || !sim->IsLoaded()) continue;
                for (const glm::vec3& p : sim->Positions())
                    worst = std::max({worst, board.x - p.x, p.x - board.z, board.y - p.z, p.z - board.w});
            }
        }
        EXPECT_LE(worst, 0.1f) << "level " << c.Level << ", move " << c.From << ">" << c.To
                               << ": a rope lay this far past the table";
    }
}

// Two rods and a rope long enough to reach the table's front and back edges from either.
const char* kLongRope = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [0, 0, 0] }, { "position": [2.2, 0, 0] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 4.0 } ]
})";

TEST(FramingScenario, AHandleDraggedPastAnEdgeOfTheTableIsLetGoThere) {
    // The finger drags a lifted handle straight out from its rod, toward and past an edge of
    // the table drawn: the drag ends as the handle comes to that edge, its body (0.26 round)
    // still over the table. Seen from the front at a slant, the finger's ray meets the ground
    // behind the handle, so a playfield ended on the ground let a handle ride most of a unit
    // past the near edge and stopped it as far short of the far one.
    const struct {
        glm::vec2 Out;  // the way the finger goes, in plan (x, z); +z is the near edge
        const char* Edge;
    } cases[] = {{{0, 1}, "near"}, {{0, -1}, "far"}};
    for (const auto& c : cases) {
        Scene s({{1, kLongRope}});
        auto framer = s.Camera->Object().AddComponent<StageCameraFramer>();
        s.Seconds(0.3);  // framed, and the bounds laid along the table once the rope's length is known
        const glm::vec4 table = framer->Table();
        const glm::vec3 rod = s.RodAt(1).GetTransform().Position();
        const float plane = -s.RodAt(1).MovePlane.Distance;
        s.Press(s.RodPoint(1));
        s.Seconds(0.2);
        auto handle = s.Game->CurrentRopeHandle;
        ASSERT_TRUE(handle && handle->IsUp);
        float past = -1e9f;  // how far past the edge the handle came (negative: short of it)
        bool released = false;
        for (int f = 0; f < 240 && !released; ++f) {
            const glm::vec2 at = glm::vec2(rod.x, rod.z) + c.Out * (0.03f * static_cast<float>(f));
            s.Move(s.ScreenOf({at.x, plane, at.y}));
            released = !s.Game->IsPressed();
            const glm::vec3 p = handle->GetTransform().Position();
            past = std::max(past, c.Out.y > 0.0f ? p.z - table.w : table.y - p.z);
        }
        ASSERT_TRUE(released) << c.Edge << " edge: the drag never ended";
        EXPECT_FALSE(s.RopeAt(0).IsMovedToMaxLength()) << "ended by the rope's length, not the edge";
        EXPECT_LE(past, -0.26f) << "the handle was carried over the " << c.Edge << " edge";
        EXPECT_GE(past, -0.65f) << "the drag ended short of the " << c.Edge << " edge";
        s.Settle();
        EXPECT_EQ(s.Stack(1), (std::vector<int>{1})) << "let go off every rod, it goes home";
    }
}

TEST(FramingScenario, ADraggedHandleStaysOutOfTheStripsWhereTheTableRunsUnderThem) {
    // In a landscape window the table runs on under the banner (and the HUD strip) on stages
    // whose ropes are long: a handle dragged toward that edge is let go before it goes under
    // a strip, its centre in the play rect.
    const struct {
        int Level;
        glm::vec2 Out;
        const char* Edge;
    } cases[] = {{10, {0, 1}, "near"}, {14, {0, 1}, "near"}, {10, {0, -1}, "far"}, {6, {0, -1}, "far"}};
    for (const auto& c : cases) {
        Scene s({}, c.Level);
        ASSERT_TRUE(s.Game->Stage) << "level " << c.Level;
        Engine::Device::SetScreenSize(1280, 720);
        s.Camera->Object().AddComponent<StageCameraFramer>();
        s.Seconds(0.3);
        const float dp = 720.0f / 640.0f, bottom = 50.0f * dp, top = 720.0f - 72.0f * dp;
        int from = -1;
        float best = -1e9f;
        for (int i = 0; i < static_cast<int>(s.Game->Stage->Rods.size()); ++i) {
            const float along = glm::dot(s.RodAt(i).XZ(), c.Out);
            if (s.RodAt(i).HasHandle() && along > best) best = along, from = i;
        }
        ASSERT_GE(from, 0);
        const glm::vec3 rod = s.RodAt(from).GetTransform().Position();
        const float plane = -s.RodAt(from).MovePlane.Distance;
        s.Press(s.RodPoint(from));
        s.Seconds(0.2);
        auto handle = s.Game->CurrentRopeHandle;
        ASSERT_TRUE(handle && handle->IsUp) << "level " << c.Level;
        float lowest = 1e9f, highest = -1e9f;
        for (int f = 0; f < 240 && s.Game->IsPressed(); ++f) {
            const glm::vec2 at = glm::vec2(rod.x, rod.z) + c.Out * (0.03f * static_cast<float>(f));
            s.Move(s.ScreenOf({at.x, plane, at.y}));
            const float y = s.ScreenOf(handle->GetTransform().Position()).y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        EXPECT_FALSE(s.Game->IsPressed()) << "level " << c.Level << ": the drag never ended";
        EXPECT_GE(lowest, bottom) << "level " << c.Level << ": the handle went under the banner";
        EXPECT_LE(highest, top) << "level " << c.Level << ": the handle went under the HUD strip";
        Engine::Device::SetScreenSize(Scene::Width, Scene::Height);
    }
}

}  // namespace
