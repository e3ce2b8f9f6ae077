#pragma once
// A player who asks for hints and plays them, on the real game in-process: a few moves of the
// player's own off the stage's recorded line, then every hint played until the level is won.
// Shared by the play-aid scenarios and their slow pass over the tangled stages.
#include <gtest/gtest.h>

#include <string>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/Rod.h"
#include "puzzle/Stage.h"

namespace HintFollowing {

inline App::AutoplayReport Move(App::GameSession& game, int from, int to) {
    return App::Autoplay::Play(game, {{from, to}});
}

// Plays hints until the level is won (or a hint is missing, or far too many moves).
inline ::testing::AssertionResult FollowHints(App::GameSession& game, int level, const std::string& from) {
    for (int n = 0; n < 40; ++n) {
        std::string why;
        const auto hint = HintAdvisor::Instance->Find(why);
        if (!hint)
            return ::testing::AssertionFailure()
                   << "level " << level << " " << from << ": no hint after " << n << " moves: " << why;
        const auto r = Move(game, hint->From, hint->To);
        if (r.Won) return ::testing::AssertionSuccess();
        // A single move played is never a won level; only a move that did not land is a fault.
        if (r.Moves.empty() || !r.Moves.back().Landed)
            return ::testing::AssertionFailure()
                   << "level " << level << " " << from << ": hint " << hint->Text() << ": " << r.Problem;
    }
    return ::testing::AssertionFailure() << "level " << level << " " << from << ": not won after 40 hinted moves";
}

// Two moves a player might make (the first legal ones by a fixed stride); false when they won
// the level already.
inline bool LeaveTheLine(App::GameSession& game, int stride) {
    const auto& rods = GamePlay::Instance->Stage->Rods;
    const int count = static_cast<int>(rods.size());
    int made = 0;
    for (int k = 0; k < 40 && made < 2; ++k) {
        const int a = (k * stride) % count, b = (k * stride + 1 + k % 2) % count;
        const auto& ra = *rods[static_cast<size_t>(a)];
        const auto& rb = *rods[static_cast<size_t>(b)];
        if (a == b || !ra.HasHandle() || rb.Full()) continue;
        const auto r = Move(game, a, b);
        if (r.Won) return false;
        made += r.Moves.back().Landed ? 1 : 0;
    }
    return GamePlay::Instance->GameState != GameState::Result;
}

}  // namespace HintFollowing
