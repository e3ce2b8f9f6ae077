#include "app/Autoplay.h"

#include <cstdio>

#include "app/GameSession.h"
#include "platform/RopePhysics.h"
#include "player/Game.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"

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
    return gp.GameState == GameState::Result && GGame::Game::User().LevelNum() > profileLevelAtStart;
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

AutoplayReport Autoplay::Play(GameSession& session, const std::vector<AutoplayMove>& moves,
                              const std::function<void(const AutoplayMoveReport&)>& onMove) {
    AutoplayReport report;
    Engine::World& world = session.World();
    const std::uint64_t startFrame = world.FrameCount();
    std::uint64_t hash = 14695981039346656037ull;
    auto gp = GamePlay::Instance;
    if (!gp || !gp->Stage) {
        report.Problem = "no stage is on screen";
        return report;
    }
    report.Stage = gp->StageResourcePath();
    report.Level = gp->CurrentLevel;
    const int profileLevel = GGame::Game::User().LevelNum();
    const int rodCount = static_cast<int>(gp->Stage->Rods.size());

    for (size_t m = 0; m < moves.size(); ++m) {
        AutoplayMoveReport mr;
        mr.Move = moves[m];
        const std::uint64_t moveStart = world.FrameCount();
        auto finish = [&] {
            mr.Frames = static_cast<int>(world.FrameCount() - moveStart);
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
        ScriptCommand tap;
        tap.Op = ScriptOp::TapRod;
        tap.A = mr.Move.From;
        if (std::string p = session.Execute(tap); !p.empty()) {
            finish();
            report.Problem = "move " + std::to_string(m + 1) + ": " + p;
            break;
        }
        for (int f = 0; f < Frames(LiftCapSeconds); ++f) {
            auto h = gp ? gp->CurrentRopeHandle : Engine::Ref<RopeHandle>{};
            if (h && h->IsUp && !h->IsMoving()) {
                mr.Lifted = true;
                mr.LiftedRope = h->Rope ? h->Rope->RopeIndex : 0;
                break;
            }
            session.Step();
            gp = GamePlay::Instance;
        }
        if (!mr.Lifted) {
            finish();
            report.Problem = "move " + std::to_string(m + 1) + " (" + mr.Move.Text() + "): no handle rose from rod " +
                             std::to_string(mr.Move.From);
            break;
        }
        // Set down.
        tap.A = mr.Move.To;
        session.Execute(tap);
        gp = GamePlay::Instance;
        int lastBusy = 0;  // frames since a match last animated or the matched count changed
        int matchedBefore = gp ? MatchedCount(*gp) : 0;
        bool quiet = false;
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
            session.Step();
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
            report.WonEarly = m + 1 < moves.size();
            break;
        }
        if (!mr.Landed) {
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
            session.Step();
        }
        if (!report.Won) {
            gp = GamePlay::Instance;
            const auto& last = report.Moves.empty() ? AutoplayMoveReport{} : report.Moves.back();
            report.Problem = "every move was played but the level was not won: " +
                             std::to_string(gp ? MatchedCount(*gp) : 0) + " of " + std::to_string(last.Ropes) +
                             " ropes matched" +
                             (last.WaitingRods.empty() ? "" : ", rods " + Ints(last.WaitingRods) + " waiting") +
                             (last.Colliding.empty() ? "" : ", ropes " + Ints(last.Colliding) + " touching others");
        }
    }
    report.Frames = static_cast<int>(world.FrameCount() - startFrame);
    Fnv(hash, report.Won ? 1 : 0);
    report.TraceHash = hash;
    return report;
}

std::string Autoplay::DescribeMove(const AutoplayMoveReport& mr, int index, int count) {
    std::string s = "autoplay: move " + std::to_string(index + 1) + "/" + std::to_string(count) + " " + mr.Move.Text() +
                    ": ";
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
                         {"timedOut", m.TimedOut}});
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.TraceHash));
    return {{"autoplay", {{"won", r.Won},
                          {"wonEarly", r.WonEarly},
                          {"stage", r.Stage},
                          {"level", r.Level},
                          {"frames", r.Frames},
                          {"traceHash", hash},
                          {"problem", r.Problem},
                          {"moves", moves}}}};
}

int Autoplay::Run(GameSession& session, const std::function<void(const nlohmann::json&)>& trace,
                  bool traceOnStdout) {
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
