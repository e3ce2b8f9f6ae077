#include "app/Autoplay.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/GameSession.h"
#include "platform/Log.h"
#include "platform/RopePhysics.h"
#include "platform/rope/RopeActor.h"
#include "player/Game.h"
#include "player/User.h"
#include "puzzle/DeadlockWatch.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"
#include "tools/leveltools/Rng.h"

namespace App {

namespace {

int Frames(double seconds) { return static_cast<int>(seconds / GameSession::FrameSeconds + 0.5); }

bool AnyHandleMoving(const GamePlay& gp) {
    if (auto h = gp.CurrentRopeHandle; h && h->IsMoving()) return true;
    if (!gp.Stage) return false;
    for (const auto& rope : gp.Stage->Ropes) {
        if (!rope) continue;
        for (const auto& obj : rope->Handles)
            if (Engine::GameObject* o = obj.Get())
                if (auto h = o->GetComponent<RopeHandle>(); h && h->IsMoving()) return true;
    }
    return false;
}

bool RopesAsleep(Engine::World& world, const GamePlay& gp) {
    auto solver = Engine::RopeSolver::Find(world);
    if (!solver || !solver->Sim() || !gp.Stage) return true;
    for (const auto& rope : gp.Stage->Ropes) {
        if (!rope || rope->IsMatched) continue;
        auto sim = rope->SimulatedRope();
        if (sim && sim->IsLoaded() && !solver->Sim()->IsAsleep(sim->ActorId())) return false;
    }
    return true;
}

int MatchedCount(const GamePlay& gp) {
    int n = 0;
    if (gp.Stage)
        for (const auto& r : gp.Stage->Ropes) n += r && r->IsMatched ? 1 : 0;
    return n;
}

void Fnv(std::uint64_t& h, std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

void Observe(const GamePlay& gp, AutoplayMoveReport& out) {
    out.Stacks.clear();
    out.WaitingRods.clear();
    out.Colliding.clear();
    if (!gp.Stage) return;
    for (size_t i = 0; i < gp.Stage->Rods.size(); ++i) {
        const auto& rod = gp.Stage->Rods[i];
        std::vector<int> stack;
        if (rod) {
            for (const auto& h : rod->Handles()) stack.push_back(h && h->Rope ? h->Rope->RopeIndex : 0);
            if (rod->IsWaitingForMatch()) out.WaitingRods.push_back(static_cast<int>(i));
        }
        out.Stacks.push_back(stack);
    }
    auto cm = gp.RopeCollisionManager;
    out.Ropes = 0;
    for (const auto& rope : gp.Stage->Ropes) {
        if (!rope) continue;
        ++out.Ropes;
        if (!rope->IsMatched && cm && cm->CheckColliding(rope)) out.Colliding.push_back(rope->RopeIndex);
    }
    out.Matched = MatchedCount(gp);
}

bool Won(const GamePlay& gp, int profileLevelAtStart) {
    return gp.GameState == GameState::Result &&
           (GGame::Game::User().LevelNum() > profileLevelAtStart || gp.ReplayWon() || gp.DailyWon());
}

std::string Ints(const std::vector<int>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

}  // namespace

bool Autoplay::ParseMoves(const std::vector<std::string>& texts, std::vector<AutoplayMove>& out, std::string& error) {
    out.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        AutoplayMove m;
        char tail = 0;
        if (std::sscanf(texts[i].c_str(), "%d>%d%c", &m.From, &m.To, &tail) != 2 || m.From < 0 || m.To < 0) {
            error = "move " + std::to_string(i + 1) + " \"" + texts[i] + "\" is not \"from>to\"";
            return false;
        }
        out.push_back(m);
    }
    return true;
}

bool Autoplay::StoredSolution(GameSession& session, std::vector<AutoplayMove>& out, std::string& error) {
    (void)session;
    auto gp = GamePlay::Instance;
    if (!gp || !gp->Stage) {
        error = "no stage is on screen";
        return false;
    }
    Knotwork::StageDesc desc;
    if (!Knotwork::StageTemplate::Load(gp->StageResourcePath(), desc, error)) return false;
    if (desc.Solution.empty()) {
        error = gp->StageResourcePath() + " records no solution";
        return false;
    }
    return ParseMoves(desc.Solution, out, error);
}

AutoplayPace AutoplayPace::ForMove(size_t index) const {
    if (Mixed == 0) return *this;
    // SplitMix64 over (seed, move, draw): the same draws on every machine and every run.
    auto draw = [&](int k, double lo, double hi) {
        std::uint64_t z = (static_cast<std::uint64_t>(Mixed) << 32) ^ (static_cast<std::uint64_t>(index) << 4) ^
                          static_cast<std::uint64_t>(k);
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const double u = static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
        return lo + (hi - lo) * u;
    };
    AutoplayPace p;
    p.Drag = Drag;
    p.BetweenMoves = draw(0, BetweenMin, BetweenMax);
    if (Drag) {
        p.LiftToDrop = draw(1, PressMin, PressMax);
        p.Hold = draw(2, HoldMin, HoldMax);
        p.Travel = draw(3, TravelMin, TravelMax);
    } else {
        p.LiftToDrop = draw(1, LiftToDropMin, LiftToDropMax);
    }
    return p;
}

std::string AutoplayPace::Name() const {
    if (Mixed != 0) return std::string(Drag ? "mixed drags " : "mixed taps ") + std::to_string(Mixed);
    if (Quiet()) return "quiet";
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return std::string(b);
    };
    const std::string between = BetweenMoves < 0.0 ? "quiet" : num(BetweenMoves);
    if (Drag) return "drag " + num(Hold) + "/" + between;
    return "tap " + (LiftToDrop < 0.0 ? std::string("up") : num(LiftToDrop)) + "/" + between;
}

std::vector<AutoplayPace> AutoplayPace::ProofPaces(std::uint32_t mixed) {
    std::vector<AutoplayPace> out;
    // Taps: quick and slow hands, short and long looks between moves.
    for (auto [lift, between] : {std::pair{0.15, 1.0}, {0.15, 3.0}, {0.5, 2.0}, {1.0, 1.0}, {1.0, 3.0}}) {
        AutoplayPace p;
        p.LiftToDrop = lift;
        p.BetweenMoves = between;
        out.push_back(p);
    }
    // Drags resting over the target before the finger lifts.
    for (auto [hold, between] : {std::pair{0.5, 1.0}, {1.0, 2.0}, {2.0, 1.0}}) {
        AutoplayPace p;
        p.Drag = true;
        p.LiftToDrop = 0.15;
        p.Hold = hold;
        p.BetweenMoves = between;
        out.push_back(p);
    }
    // Hands that keep no pace: every move's times drawn anew.
    for (std::uint32_t seed = 1; seed <= mixed; ++seed) {
        AutoplayPace tap;
        tap.Mixed = seed;
        out.push_back(tap);
        AutoplayPace drag;
        drag.Drag = true;
        drag.Mixed = seed;
        out.push_back(drag);
    }
    return out;
}

Autoplay::MoveChooser Autoplay::GreedyChooser(std::uint64_t seed, int budget, bool careful, float reachMargin) {
    // The random numbers are the greedy player's since it was first measured: the same seed plays
    // the same run.
    struct State {
        LevelTools::Rng Rng;
        AutoplayMove Last{-1, -1};
    };
    auto state = std::make_shared<State>(
        State{LevelTools::Rng(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull + (careful ? 1 : 0))});
    return [state, budget, careful, reachMargin](size_t index) -> std::optional<AutoplayMove> {
        LevelTools::Rng& rng = state->Rng;
        AutoplayMove& last = state->Last;
        if (static_cast<int>(index) >= budget) return std::nullopt;
        auto gp = GamePlay::Instance;
        if (!gp || !gp->Stage) return std::nullopt;
        const auto& rods = gp->Stage->Rods;
        auto watch = gp->GetWorld().FindComponent<DeadlockWatch>();
        // Free: lying across no other rope. Ropes whose ends share a rod touch there, which is
        // no crossing, so only contacts with ropes on other rods count.
        auto lyingFree = [&](const Knotwork::Rope* rope) {
            auto actor = rope->SimulatedRope();
            if (!actor || !watch) return false;
            std::vector<const Knotwork::Rod*> mine;
            for (const auto& rod : rods)
                if (rod)
                    for (const auto& h : rod->Handles())
                        if (h && h->Rope.Get() == rope) mine.push_back(rod.Get());
            for (const auto& [a, b] : watch->TouchingPairs()) {
                if (a != actor.Id() && b != actor.Id()) continue;
                const Engine::SlotId other = a == actor.Id() ? b : a;
                bool sharesRod = false;
                for (const Knotwork::Rod* rod : mine)
                    for (const auto& h : rod->Handles())
                        if (h && h->Rope && h->Rope->SimulatedRope() && h->Rope->SimulatedRope().Id() == other)
                            sharesRod = true;
                if (!sharesRod) return false;
            }
            return true;
        };
        std::vector<AutoplayMove> completing, legal;
        for (size_t s = 0; s < rods.size(); ++s) {
            if (!rods[s] || !rods[s]->HasHandle()) continue;
            const auto top = rods[s]->Peek();
            const auto rope = top ? top->Rope : Engine::Ref<Knotwork::Rope>{};
            if (!rope || rope->IsMatched) continue;
            for (size_t t = 0; t < rods.size(); ++t) {
                if (t == s || !rods[t] || rods[t]->Full()) continue;
                const AutoplayMove m{static_cast<int>(s), static_cast<int>(t)};
                // Within reach: the rope's other end to the target, with room for the handle's
                // height; a move further than that only a stretched rope (a tap) could make.
                if (auto sim = rope->SimulatedRope(); sim && sim->IsLoaded()) {
                    glm::vec2 other = rods[s]->XZ();
                    for (const auto& rod : rods)
                        if (rod)
                            for (const auto& h : rod->Handles())
                                if (h && h.Get() != top.Get() && h->Rope.Get() == rope.Get()) other = rod->XZ();
                    if (glm::length(rods[t]->XZ() - other) > sim->RestLength() - reachMargin) continue;
                }
                const auto& there = rods[t]->Handles();
                const bool pairs = there.size() == 1 && there[0] && there[0]->Rope.Get() == rope.Get();
                const bool touching = pairs && !lyingFree(rope.Get());
                if (pairs && !touching) completing.push_back(m);
                if (careful && pairs && touching) continue;
                if (careful && m.From == last.To && m.To == last.From) continue;
                legal.push_back(m);
            }
        }
        const auto& pool = completing.empty() ? legal : completing;
        if (pool.empty()) return std::nullopt;
        last = pool[rng.Below(static_cast<std::uint32_t>(pool.size()))];
        return last;
    };
}

AutoplayReport Autoplay::Play(GameSession& session, const std::vector<AutoplayMove>& moves,
                              const std::function<void(const AutoplayMoveReport&)>& onMove, const AutoplayPace& pace) {
    return PlayChosen(
        session,
        [&](size_t index) -> std::optional<AutoplayMove> {
            if (index < moves.size()) return moves[index];
            return std::nullopt;
        },
        onMove, pace);
}

AutoplayReport Autoplay::PlayChosen(GameSession& session, const MoveChooser& next,
                                    const std::function<void(const AutoplayMoveReport&)>& onMove,
                                    const AutoplayPace& paceOfRun, bool stopOnMiss) {
    AutoplayReport report;
    report.Pace = paceOfRun.Name();
    Engine::World& world = session.World();
    const std::uint64_t startFrame = world.FrameCount();
    std::uint64_t hash = 14695981039346656037ull;
    auto gp = GamePlay::Instance;
    if (!gp || !gp->Stage) {
        report.Problem = "no stage is on screen";
        return report;
    }
    // A rope the solver freezes as faulted says so in the log; every such line is a failure.
    struct FaultCounter {
        int Count = 0;
        int Sink = -1;
        FaultCounter() {
            Sink = Engine::Log::AddSink([this](Engine::LogLevel, const std::string& text) {
                if (text.find(" faulted: ") != std::string::npos) ++Count;
            });
        }
        ~FaultCounter() { Engine::Log::RemoveSink(Sink); }
    } faults;
    report.Stage = gp->StageResourcePath();
    report.Level = gp->CurrentLevel;
    const int profileLevel = GGame::Game::User().LevelNum();
    const int rodCount = static_cast<int>(gp->Stage->Rods.size());

    auto current = [&] {
        return GamePlay::Instance ? GamePlay::Instance->CurrentRopeHandle : Engine::Ref<RopeHandle>{};
    };
    auto wonNow = [&] { return GamePlay::Instance && Won(*GamePlay::Instance, profileLevel); };
    bool stretched = false;
    float moveStretch = 0.0f;  // the longest element over its rest after a frame of this move
    int moveStretchRope = 0;
    auto step = [&] {
        if (auto h = current(); h && h->IsUp && h->Rope && h->Rope->IsMovedToMaxLength()) stretched = true;
        session.Step();
        if (auto g = GamePlay::Instance; g && g->Stage)
            for (const auto& rope : g->Stage->Ropes) {
                const auto sim = rope ? rope->SimulatedRope() : Engine::Ref<Engine::RopeActor>{};
                if (!sim) continue;
                const float e = sim->MaxElementStretch();
                if (e > moveStretch) {
                    moveStretch = e;
                    moveStretchRope = rope->RopeIndex;
                }
            }
    };
    auto stepSeconds = [&](double seconds) {
        for (int f = 0; f < Frames(seconds) && !wonNow(); ++f) step();
    };
    auto tapRod = [&](int rod) {
        ScriptCommand tap;
        tap.Op = ScriptOp::TapRod;
        tap.A = rod;
        return session.Execute(tap);
    };
    auto pointer = [&](ScriptOp op, double x, double y) {
        ScriptCommand c;
        c.Op = op;
        c.A = x;
        c.B = y;
        return session.Execute(c);
    };
    // Taps (or, for a drag, presses) rod `rod` until `accepted` holds, tapping again every
    // RetapSeconds while the game ignores it. False when it never took.
    auto tapUntil = [&](int rod, bool press, const std::function<bool()>& accepted) {
        for (int tries = 0; tries * RetapSeconds < RetapCapSeconds; ++tries) {
            std::string p;
            if (press) {
                if (auto at = session.RodScreenPoint(rod)) {
                    p = pointer(ScriptOp::Press, at->x, at->y);
                } else {
                    p = "rod " + std::to_string(rod) + " is not on screen";
                }
            } else {
                p = tapRod(rod);
            }
            if (!p.empty()) return false;
            for (int f = 0; f < Frames(RetapSeconds); ++f) {
                if (accepted()) return true;
                step();
            }
            if (accepted()) return true;
            if (press)
                if (auto at = session.RodScreenPoint(rod)) pointer(ScriptOp::Release, at->x, at->y);
        }
        return false;
    };

    for (size_t m = 0;; ++m) {
        const std::optional<AutoplayMove> chosen = next(m);
        if (!chosen) break;
        const AutoplayPace pace = paceOfRun.ForMove(m);
        AutoplayMoveReport mr;
        mr.Move = *chosen;
        stretched = false;
        moveStretch = 0.0f;
        moveStretchRope = 0;
        const std::uint64_t moveStart = world.FrameCount();
        auto finish = [&] {
            mr.Frames = static_cast<int>(world.FrameCount() - moveStart);
            mr.Stretched = stretched;
            mr.MaxStretch = moveStretch;
            mr.MaxStretchRope = moveStretchRope;
            if (moveStretch > report.MaxStretch) {
                report.MaxStretch = moveStretch;
                report.MaxStretchMove = static_cast<int>(m + 1);
                report.MaxStretchRope = moveStretchRope;
            }
            if (auto g = GamePlay::Instance) Observe(*g, mr);
            Fnv(hash, mr.Frames);
            for (const auto& st : mr.Stacks) {
                Fnv(hash, -1);
                for (int v : st) Fnv(hash, v);
            }
            for (int v : mr.Colliding) Fnv(hash, 1000 + v);
            report.Moves.push_back(mr);
            if (onMove) onMove(mr);
        };
        if (mr.Move.From >= rodCount || mr.Move.To >= rodCount) {
            finish();
            report.Problem = "move " + std::to_string(m + 1) + " (" + mr.Move.Text() + ") names a rod the stage lacks";
            break;
        }
        // Lift.
        if (pace.Quiet()) {
            if (std::string p = tapRod(mr.Move.From); !p.empty()) {
                finish();
                report.Problem = "move " + std::to_string(m + 1) + ": " + p;
                break;
            }
            for (int f = 0; f < Frames(LiftCapSeconds); ++f) {
                auto h = current();
                if (h && h->IsUp && !h->IsMoving()) {
                    mr.Lifted = true;
                    break;
                }
                step();
            }
        } else {
            mr.Lifted = tapUntil(mr.Move.From, pace.Drag, [&] {
                auto h = current();
                return h && (h->IsUp || h->IsMovingUp);
            });
        }
        if (auto h = current(); mr.Lifted && h) mr.LiftedRope = h->Rope ? h->Rope->RopeIndex : 0;
        if (!mr.Lifted) {
            finish();
            report.Problem = "move " + std::to_string(m + 1) + " (" + mr.Move.Text() + "): no handle rose from rod " +
                             std::to_string(mr.Move.From);
            break;
        }
        // Set down.
        if (pace.Quiet()) {
            tapRod(mr.Move.To);
        } else if (!pace.Drag) {
            stepSeconds(pace.LiftToDrop);
            const auto lifted = current();
            tapUntil(mr.Move.To, false, [&] {
                auto h = current();
                return !h || h.Get() != lifted.Get() || !h->IsUp || h->IsMovingToCup || h->IsMovingDown;
            });
        } else {
            stepSeconds(std::max(0.0, pace.LiftToDrop));
            const auto from = session.RodScreenPoint(mr.Move.From);
            const auto to = session.RodScreenPoint(mr.Move.To);
            if (from && to) {
                const int travel = std::max(1, Frames(pace.Travel < 0.0 ? DragSeconds : pace.Travel));
                for (int f = 1; f <= travel; ++f) {
                    const glm::vec2 at = *from + (*to - *from) * (static_cast<float>(f) / static_cast<float>(travel));
                    pointer(ScriptOp::Move, at.x, at.y);
                    step();
                }
                stepSeconds(pace.Hold);
                pointer(ScriptOp::Release, to->x, to->y);
            }
        }
        gp = GamePlay::Instance;
        bool quiet = false;
        if (pace.BetweenMoves >= 0.0) {
            // The player looks for the next move: the time passes whatever the board does.
            stepSeconds(pace.BetweenMoves);
            quiet = true;
        } else {
            int lastBusy = 0;  // frames since a match last animated or the matched count changed
            int matchedBefore = gp ? MatchedCount(*gp) : 0;
            for (int f = 0; f < Frames(QuietCapSeconds); ++f) {
                gp = GamePlay::Instance;
                if (!gp) break;
                const int matched = MatchedCount(*gp);
                if (gp->IsMatching || matched != matchedBefore) {
                    lastBusy = 0;
                    matchedBefore = matched;
                } else {
                    ++lastBusy;
                }
                const bool moving = AnyHandleMoving(*gp);
                bool matchPending = false;  // animated recently: its settle and success check are still to come
                if (matchedBefore > 0 && lastBusy < Frames(SettleSeconds) + 3 && matched > 0) matchPending = true;
                if (Won(*gp, profileLevel) ||
                    (!moving && !gp->IsMatching && !matchPending && RopesAsleep(world, *gp))) {
                    quiet = true;
                    break;
                }
                step();
            }
        }
        gp = GamePlay::Instance;
        mr.TimedOut = !quiet;
        if (gp && gp->Stage && mr.Move.To < static_cast<int>(gp->Stage->Rods.size())) {
            for (const auto& h : gp->Stage->Rods[static_cast<size_t>(mr.Move.To)]->Handles())
                if (h && h->Rope && h->Rope->RopeIndex == mr.LiftedRope) mr.Landed = true;
            // A landing that matched at once leaves an empty rod: the rope is matched now.
            if (!mr.Landed)
                for (const auto& rope : gp->Stage->Ropes)
                    if (rope && rope->RopeIndex == mr.LiftedRope && rope->IsMatched) mr.Landed = true;
        }
        finish();
        if (gp && Won(*gp, profileLevel)) {
            report.Won = true;
            report.WonEarly = next(m + 1).has_value();
            break;
        }
        if (!mr.Landed && stopOnMiss) {
            report.Problem = "move " + std::to_string(m + 1) + " (" + mr.Move.Text() + "): the handle of rope " +
                             std::to_string(mr.LiftedRope) + " did not come down on rod " + std::to_string(mr.Move.To);
            break;
        }
    }
    // The success routine runs a little after the last match.
    if (report.Problem.empty() && !report.Won) {
        for (int f = 0; f < Frames(ResultCapSeconds); ++f) {
            gp = GamePlay::Instance;
            if (gp && Won(*gp, profileLevel)) {
                report.Won = true;
                break;
            }
            step();
        }
        if (!report.Won) {
            gp = GamePlay::Instance;
            const auto& last = report.Moves.empty() ? AutoplayMoveReport{} : report.Moves.back();
            report.Problem =
                "every move was played but the level was not won: " + std::to_string(gp ? MatchedCount(*gp) : 0) +
                " of " + std::to_string(last.Ropes) + " ropes matched" +
                (last.WaitingRods.empty() ? "" : ", rods " + Ints(last.WaitingRods) + " waiting") +
                (last.Colliding.empty() ? "" : ", ropes " + Ints(last.Colliding) + " touching others");
        }
    }
    // Frames after the last move (the success routine) count toward it.
    if (moveStretch > report.MaxStretch) {
        report.MaxStretch = moveStretch;
        report.MaxStretchMove = static_cast<int>(report.Moves.size());
        report.MaxStretchRope = moveStretchRope;
    }
    report.Frames = static_cast<int>(world.FrameCount() - startFrame);
    report.FaultedRopes = faults.Count;
    if (faults.Count > 0 && report.Problem.empty())
        report.Problem = std::to_string(faults.Count) + " rope fault(s) logged by the rope solver";
    Fnv(hash, report.Won ? 1 : 0);
    report.TraceHash = hash;
    return report;
}

std::string Autoplay::DescribeMove(const AutoplayMoveReport& mr, int index, int count) {
    std::string s =
        "autoplay: move " + std::to_string(index + 1) + "/" + std::to_string(count) + " " + mr.Move.Text() + ": ";
    if (!mr.Lifted) return s + "nothing lifted";
    s += "rope " + std::to_string(mr.LiftedRope) + (mr.Landed ? " landed" : " did not land");
    s += ", stacks ";
    for (const auto& st : mr.Stacks) s += "[" + Ints(st) + "]";
    s += ", matched " + std::to_string(mr.Matched) + "/" + std::to_string(mr.Ropes);
    if (!mr.WaitingRods.empty()) s += ", waiting rods " + Ints(mr.WaitingRods);
    if (!mr.Colliding.empty()) s += ", touching " + Ints(mr.Colliding);
    s += ", " + std::to_string(mr.Frames) + " frames";
    if (mr.TimedOut) s += " (not quiet within 3 s)";
    return s;
}

std::string Autoplay::DescribeResult(const AutoplayReport& r) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.TraceHash));
    std::string s = "autoplay: level " + std::to_string(r.Level) + " (" + r.Stage + ") ";
    if (r.Won)
        s += std::string("won") + (r.WonEarly ? " before its last move" : "") + " in " +
             std::to_string(r.Moves.size()) + " moves, " + std::to_string(r.Frames) + " frames, trace " + hash;
    else
        s += "NOT won: " + r.Problem;
    return s;
}

nlohmann::json Autoplay::ToJson(const AutoplayReport& r) {
    nlohmann::json moves = nlohmann::json::array();
    for (const auto& m : r.Moves)
        moves.push_back({{"move", m.Move.Text()},
                         {"lifted", m.Lifted},
                         {"landed", m.Landed},
                         {"rope", m.LiftedRope},
                         {"frames", m.Frames},
                         {"matched", m.Matched},
                         {"stacks", m.Stacks},
                         {"waiting", m.WaitingRods},
                         {"colliding", m.Colliding},
                         {"timedOut", m.TimedOut},
                         {"stretched", m.Stretched},
                         {"maxStretch", m.MaxStretch},
                         {"maxStretchRope", m.MaxStretchRope}});
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.TraceHash));
    return {{"autoplay",
             {{"won", r.Won},
              {"wonEarly", r.WonEarly},
              {"stage", r.Stage},
              {"level", r.Level},
              {"frames", r.Frames},
              {"traceHash", hash},
              {"problem", r.Problem},
              {"pace", r.Pace},
              {"faultedRopes", r.FaultedRopes},
              {"maxStretch", r.MaxStretch},
              {"moves", moves}}}};
}

int Autoplay::Run(GameSession& session, const std::function<void(const nlohmann::json&)>& trace, bool traceOnStdout) {
    std::FILE* out = traceOnStdout ? stderr : stdout;
    // The level is built on the controller's first frame and the rods gather their handles on
    // theirs; the rest lets the ropes come to rest before the first tap.
    session.RunFrames(30);
    std::vector<AutoplayMove> moves;
    std::string error;
    if (!StoredSolution(session, moves, error)) {
        std::fprintf(stderr, "knotwork: --autoplay: %s\n", error.c_str());
        return ExitFailure;
    }
    if (trace) trace(session.TraceLine());
    const int count = static_cast<int>(moves.size());
    int index = 0;
    AutoplayReport report = Play(session, moves, [&](const AutoplayMoveReport& m) {
        std::fprintf(out, "%s\n", DescribeMove(m, index++, count).c_str());
        std::fflush(out);
        if (trace) trace(session.TraceLine());
    });
    std::fprintf(out, "%s\n", DescribeResult(report).c_str());
    if (trace) trace(ToJson(report));
    return report.Won ? ExitOk : ExitFailure;
}

}  // namespace App
