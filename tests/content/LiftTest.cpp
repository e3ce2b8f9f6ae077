// Every handle a stage starts with on top of a rod can be lifted and dragged:
// the lift itself must not stretch its rope, or the drag would be dropped the
// moment it begins and only tap-and-tap would move that end.
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "tests/support/HeadlessSession.h"

namespace {

struct Session : KwTest::HeadlessSession {
    explicit Session(int level) : HeadlessSession(level, KW_TEST_RESOURCES_DIR) {}
};

class LiftEveryTop : public ::testing::TestWithParam<int> {};

TEST_P(LiftEveryTop, LeavesItsRopeSlack) {
    const int level = GetParam();
    int rods = 0;
    {
        Session probe(level);
        ASSERT_TRUE(GamePlay::Instance && GamePlay::Instance->Stage);
        rods = static_cast<int>(GamePlay::Instance->Stage->Rods.size());
    }
    for (int i = 0; i < rods; ++i) {
        Session s(level);
        auto& rod = *GamePlay::Instance->Stage->Rods.at(static_cast<size_t>(i));
        if (!rod.HasHandle()) continue;
        App::ScriptCommand press;
        press.Op = App::ScriptOp::PressRod;
        press.A = i;
        ASSERT_EQ(s.Game->Execute(press), "");
        s.Game->RunFrames(12);
        auto handle = GamePlay::Instance->CurrentRopeHandle;
        ASSERT_TRUE(handle) << "stage " << level << " rod " << i << ": nothing lifted";
        EXPECT_TRUE(handle->IsUp);
        EXPECT_FALSE(handle->Rope->IsMovedToMaxLength())
            << "stage " << level << " rod " << i << ": rope " << handle->Rope->RopeIndex << " is stretched by the lift";
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, LiftEveryTop, ::testing::Range(1, 51));

}  // namespace
