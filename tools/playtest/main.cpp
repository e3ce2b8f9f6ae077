// knotwork-playtest: plays levels through the real game, headless and in-process, the way
// people play them rather than at the bot's pace, and checks the board after every frame.
//
//   knotwork-playtest [--levels A-B | N] [--styles LIST] [--moves solution|greedy|both]
//                     [--seeds N] [--realtime] [--scripts DIR] [--verbose]
//
// Styles (comma separated; default all): tap (lift and drop taps 0.15-1 s apart, 0.5-3 s between
// moves), flight (taps made while the handle rises, flies and descends), quick (0.3 s drags),
// slow (1.5 s drags), wander (drags over other rods and ropes on the way), hold (drags resting
// 0.5-2 s over the target), off (a drag let go off every rod before each move), far (a drag
// pulled on past the rope's full length before each move). --realtime hands frames of uneven
// length as a window does (1/60 s mostly, hitches up to the clamp).
//
// After every frame: the board rules (each unmatched rope's ends on rods, no handle on two
// stacks, no non-finite rope, ...), no rope particle off the table drawn under the stage (beyond
// a tolerance) or thrown up high, and no dragged handle off the playfield. After each move, once
// things settle: no handle left in the air. At the end: won exactly when every rope is matched.
// Every "faulted" log line counts, and every step that held a rope's end away from its handle.
// With --scripts DIR each run's input is written as a headless script (1/60 s frames) a failure
// can be replayed with: knotwork --headless --level N --script FILE.
// Exit status 0 when no run failed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RopePhysics.h"
#include "platform/engine/ui/EventSystem.h"
#include "player/Game.h"
#include "player/User.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageCameraFramer.h"
#include "tools/playtest/BoardFault.h"

namespace {

namespace fs = std::filesystem;

bool g_steps = false;  // --steps: the stacks after every move

// How far past the table a rope may lie before it counts as thrown off it (world units):
// a rope lying along the board's edge bulges a little over it.
constexpr float OffBoardTolerance = 0.5f;
// How far past the playfield (the table, as far as it shows) a dragged handle's centre may be
// carried: a drag is let go at its edge.
constexpr float HandleOffTableTolerance = 0.05f;
// Higher than this above the ground a rope has been thrown up (a lifted handle rides about 2).
constexpr float ThrownHeight = 4.0f;

struct Run {
    int Level = 0;
    std::string Style;
    std::string Moves;  // "solution" or "greedy"
    uint32_t Seed = 1;
    bool Realtime = false;
    std::string Name() const {
        return "level " + std::to_string(Level) + " " + Style + " " + Moves + " seed " + std::to_string(Seed) +
               (Realtime ? " realtime" : "");
    }
};

struct Outcome {
    bool Won = false;
    int MovesPlayed = 0;
    int Faulted = 0;
    float WorstOffBoard = 0.0f;  // farthest a rope particle lay past the board (world units)
    std::string WorstOffBoardAt;
    float WorstHandleOff = 0.0f;  // farthest the lifted handle was carried past the playfield
    std::string WorstHandleOffAt;
    std::string Diverged;  // the solution's move the input did not carry out (a drag dropped elsewhere)
    std::string OffBoard;  // where a rope first lay off the board beyond the tolerance
    std::vector<std::string> Failures;
};

class Player {
public:
    Player(App::GameSession& session, const Run& run, std::mt19937& rng, Outcome& out)
        : m_session(session), m_run(run), m_rng(rng), m_out(out) {}

    // One frame of the run's kind, then the board checks.
    void Frame() {
        double dt = App::GameSession::FrameSeconds;
        if (m_run.Realtime) {
            const double lengths[] = {1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 45, 1.0 / 30, 0.05, 0.1, 0.25, 0.4};
            const int k = Pick(100);
            dt = k < 70 ? lengths[Pick(4)] : k < 95 ? lengths[4 + Pick(3)] : lengths[7 + Pick(3)];
        }
        m_session.Step(dt);
        if (!std::exchange(m_eventFrame, false)) m_script << "frames 1\n";
        ++m_frame;
        Check();
    }
    void Seconds(double s) {
        const int frames = static_cast<int>(s / App::GameSession::FrameSeconds + 0.5);
        for (int i = 0; i < frames && !Stopped(); ++i) Frame();
    }
    void Press(glm::vec2 p) {
        Engine::EventSystem::QueuePress(m_session.World(), p);
        m_script << "press " << p.x << ' ' << p.y << '\n';
        StepForEvent();
    }
    void Move(glm::vec2 p) {
        Engine::EventSystem::QueueMove(m_session.World(), p);
        m_script << "move " << p.x << ' ' << p.y << '\n';
        StepForEvent();
    }
    void Release(glm::vec2 p) {
        Engine::EventSystem::QueueRelease(m_session.World(), p);
        m_script << "release " << p.x << ' ' << p.y << '\n';
        StepForEvent();
    }
    void Tap(int rod) {
        if (auto p = RodPoint(rod)) {
            Engine::EventSystem::QueuePress(m_session.World(), *p);
            Engine::EventSystem::QueueRelease(m_session.World(), *p);
            m_script << "tap-rod " << rod << '\n';
            StepForEvent();
        }
    }
    // Drags the finger from `a` to `b` over `seconds`, through `via` points on the way.
    void DragPath(glm::vec2 a, const std::vector<glm::vec2>& via, glm::vec2 b, double seconds) {
        std::vector<glm::vec2> pts{a};
        pts.insert(pts.end(), via.begin(), via.end());
        pts.push_back(b);
        const int frames = std::max(1, static_cast<int>(seconds * 60.0 + 0.5));
        const float segs = static_cast<float>(pts.size() - 1);
        for (int f = 1; f <= frames && !Stopped(); ++f) {
            const float t = segs * static_cast<float>(f) / static_cast<float>(frames);
            const size_t i = std::min(static_cast<size_t>(t), pts.size() - 2);
            Move(glm::mix(pts[i], pts[i + 1], t - static_cast<float>(i)));
        }
    }
    std::optional<glm::vec2> RodPoint(int rod) const { return m_session.RodScreenPoint(rod); }
    glm::vec2 ScreenOf(glm::vec3 world) const {
        const Engine::Camera* cam = Engine::Camera::Main().Get();
        const glm::vec3 s = cam ? cam->WorldToScreenPoint(world) : glm::vec3(0.0f);
        return {s.x, s.y};
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, std::max(1, n) - 1)(m_rng); }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_rng); }

    // Input stops once the failure is found, or once `stop` holds (the level won).
    bool Stopped() const { return !m_out.Failures.empty() || (m_stop && m_stop()); }
    void SetStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    void Fail(const std::string& what, bool evenAfterStop = false) {
        if (m_out.Failures.empty() && (evenAfterStop || !(m_stop && m_stop())))
            m_out.Failures.push_back(what + " (frame " + std::to_string(m_frame) + ", move " +
                                     std::to_string(m_out.MovesPlayed + 1) + ")");
    }
    std::string Script() const { return m_script.str(); }

    // Waits until no handle moves, no match animates and the ropes rest (or `cap` seconds).
    void Settle(double cap = 4.0) {
        int quiet = 0;
        for (int f = 0; f < static_cast<int>(cap * 60) && !Stopped(); ++f) {
            const GamePlay* gp = GamePlay::Instance.Get();
            if (!gp || gp->GameState != GameState::Gaming) return;
            bool busy = gp->IsMatching || gp->HasBufferedPress();
            if (auto h = gp->CurrentRopeHandle; h && h->IsMoving()) busy = true;
            quiet = busy ? 0 : quiet + 1;
            if (quiet > 45) return;
            Frame();
        }
    }

    int m_frame = 0;

private:
    void StepForEvent() {
        // An input event is delivered with the next frame, of whatever length the window hands;
        // in the script the event's line stands for that frame.
        m_eventFrame = true;
        Frame();
    }

    void Check() {
        const GamePlay* gp = GamePlay::Instance.Get();
        if (!gp) return Fail("the controller is gone");
        if (gp->Stage != m_stage) {  // a stage built this frame gathers its handles on its first
            m_stage = gp->Stage;
            return;
        }
        if (gp->GameState == GameState::Result) {
            // The result only through a win, and a win only with every rope matched.
            int matched = 0, ropes = 0;
            for (const auto& r : gp->Stage->Ropes) {
                ++ropes;
                matched += r && r->IsMatched ? 1 : 0;
            }
            if (matched != ropes || ropes == 0)
                Fail("the result with " + std::to_string(matched) + " of " + std::to_string(ropes) + " ropes matched",
                     true);
            return;
        }
        if (std::string f = PlayTest::BoardFault(*gp); !f.empty()) return Fail(f);
        const StageCameraFramer* framer = nullptr;
        for (auto& ref : m_session.World().FindComponents<StageCameraFramer>())
            if (ref) framer = ref.Get();
        const glm::vec4 board = framer ? framer->Table() : StageCameraFramer::TableOf(gp->Stage.Get(), {});
        // The playfield: the table as far as it shows between the HUD strip and the banner.
        const glm::vec4 field = framer ? framer->Playfield() : board;
        if (const RopeHandle* h = gp->CurrentRopeHandle.Get()) {
            const glm::vec3 p = h->GetTransform().Position();
            const float off = std::max({field.x - p.x, p.x - field.z, field.y - p.z, p.z - field.w, 0.0f});
            if (off > m_out.WorstHandleOff) {
                m_out.WorstHandleOff = off;
                char b[160];
                std::snprintf(b, sizeof b,
                              "rope %d's handle at (%.2f, %.2f, %.2f), playfield x %.2f..%.2f z %.2f..%.2f",
                              h->Rope ? h->Rope->RopeIndex : 0, p.x, p.y, p.z, field.x, field.z, field.y, field.w);
                m_out.WorstHandleOffAt = b;
            }
            if (off > HandleOffTableTolerance)
                return Fail("a handle carried off the playfield: " + m_out.WorstHandleOffAt);
        }
        for (const auto& rope : gp->Stage->Ropes) {
            if (!rope || rope->IsMatched || !rope->Object().ActiveInHierarchy()) continue;
            auto sim = rope->SimulatedRope();
            if (!sim || !sim->IsLoaded()) continue;
            for (const glm::vec3& p : sim->Positions()) {
                const float off = std::max({board.x - p.x, p.x - board.z, board.y - p.z, p.z - board.w, 0.0f});
                if (off > m_out.WorstOffBoard) {
                    m_out.WorstOffBoard = off;
                    char b[160];
                    std::snprintf(b, sizeof b, "rope %d at (%.2f, %.2f, %.2f), board x %.2f..%.2f z %.2f..%.2f",
                                  rope->RopeIndex, p.x, p.y, p.z, board.x, board.z, board.y, board.w);
                    m_out.WorstOffBoardAt = b;
                }
                // Noted, not stopped at: the run goes on to find what else goes wrong.
                if (off > OffBoardTolerance && m_out.OffBoard.empty())
                    m_out.OffBoard = "thrown off the board: " + m_out.WorstOffBoardAt + " (frame " +
                                     std::to_string(m_frame) + ", move " + std::to_string(m_out.MovesPlayed + 1) + ")";
                if (p.y > ThrownHeight)
                    return Fail("rope " + std::to_string(rope->RopeIndex) + " thrown up to y " + std::to_string(p.y));
            }
        }
    }

    App::GameSession& m_session;
    const Run& m_run;
    std::mt19937& m_rng;
    Outcome& m_out;
    std::ostringstream m_script;
    bool m_eventFrame = false;
    std::function<bool()> m_stop;
    Engine::Ref<::Stage> m_stage;
};

// The rods' stacks as rope numbers, bottom first.
std::vector<std::vector<int>> Stacks(const GamePlay& gp) {
    std::vector<std::vector<int>> out;
    for (const auto& rod : gp.Stage->Rods) {
        std::vector<int> s;
        if (rod)
            for (const auto& h : rod->Handles()) s.push_back(h && h->Rope ? h->Rope->RopeIndex : 0);
        out.push_back(s);
    }
    return out;
}

// The greedy random player's next move: a move that puts a rope's end on its other end, if one
// exists, else any legal move.
std::optional<App::AutoplayMove> GreedyMove(const GamePlay& gp, std::mt19937& rng) {
    const auto st = Stacks(gp);
    std::vector<App::AutoplayMove> pairs, any;
    for (int a = 0; a < static_cast<int>(st.size()); ++a) {
        if (st[a].empty() || gp.Stage->Rods[a]->IsMatchAnimating()) continue;
        for (int b = 0; b < static_cast<int>(st.size()); ++b) {
            if (a == b || st[b].size() >= 3 || !gp.Stage->Rods[b]->CanTakeHandle()) continue;
            any.push_back({a, b});
            if (!st[b].empty() && st[b].back() == st[a].back()) pairs.push_back({a, b});
        }
    }
    const auto& from = !pairs.empty() && rng() % 4 != 0 ? pairs : any;
    if (from.empty()) return std::nullopt;
    return from[rng() % from.size()];
}

// One move in the run's style. False when the move was not made as planned: the drag before it
// came down on a rod (the drop goes to the rod under the handle, which lags the finger), so the
// stacks are no longer the ones the move was chosen for.
bool PlayMove(Player& p, const Run& run, const App::AutoplayMove& m) {
    const GamePlay* gp = GamePlay::Instance.Get();
    const auto a = p.RodPoint(m.From), b = p.RodPoint(m.To);
    if (!gp || !a || !b) {
        p.Fail("no rods on screen");
        return true;
    }
    const int rods = static_cast<int>(gp->Stage->Rods.size());
    auto otherRods = [&](int n) {
        std::vector<glm::vec2> v;
        for (int i = 0; i < n; ++i)
            if (auto q = p.RodPoint(p.Pick(rods))) v.push_back(*q);
        return v;
    };
    const std::string& s = run.Style;
    if (s == "off" || s == "far") {
        // First a drag that goes nowhere: let go off every rod, or pulled past the rope's reach.
        const auto before = Stacks(*gp);
        p.Press(*a);
        p.Seconds(0.1);
        glm::vec2 end;
        if (s == "off") {
            // A point on the board between rods, or off the board, away from every rod.
            // A point on the board between rods, or off it: out of every rod's capture radius
            // where the finger's ray meets the lifted handle's plane.
            const Engine::Camera* cam = Engine::Camera::Main().Get();
            const float planeY = gp->Stage->Rods[static_cast<size_t>(m.From)]->MovePlane.Distance * -1.0f;
            for (int tries = 0; tries < 200; ++tries) {
                end = *a + glm::vec2(p.Uniform(-500, 500), p.Uniform(-700, 700));
                if (!cam) break;
                const Engine::Ray ray = cam->ScreenPointToRay(end);
                if (std::abs(ray.Direction.y) < 1e-4f) continue;
                const glm::vec3 at = ray.At((planeY - ray.Origin.y) / ray.Direction.y);
                bool nearRod = false;
                for (const auto& rod : gp->Stage->Rods)
                    nearRod =
                        nearRod || (rod && glm::distance(rod->XZ(), glm::vec2(at.x, at.z)) < gp->CupRadius + 0.3f);
                if (!nearRod) break;
            }
        } else {
            // Away from the rope's other end, far past its length.
            const RopeHandle* lifted = gp->CurrentRopeHandle.Get();
            glm::vec2 dir(0.0f, 1.0f);
            if (lifted && lifted->Rope)
                for (const auto& obj : lifted->Rope->Handles)
                    if (auto h = obj ? obj->GetComponent<RopeHandle>() : Engine::Ref<RopeHandle>{};
                        h && h.Get() != lifted) {
                        const glm::vec2 other = p.ScreenOf(h->GetTransform().Position());
                        if (glm::distance(other, *a) > 1.0f) dir = glm::normalize(*a - other);
                    }
            end = *a + dir * 2000.0f;
        }
        p.DragPath(*a, {}, end, s == "off" ? p.Uniform(0.3, 1.2) : 2.0);
        p.Seconds(p.Uniform(0.0, 0.6));
        p.Release(end);
        p.Settle();
        if (p.Stopped()) return true;
        if (const GamePlay* g = GamePlay::Instance.Get(); g && g->Stage && Stacks(*g) != before) return false;
        // Then the move itself, by taps; a drag that ended at once (the rope at its full length
        // on the lift) left the handle up, and the player taps where it goes.
        const GamePlay* g = GamePlay::Instance.Get();
        const RopeHandle* up = g ? g->CurrentRopeHandle.Get() : nullptr;
        if (!(up && up->IsUp && !up->IsMoving())) {
            p.Tap(m.From);
            p.Seconds(p.Uniform(0.15, 0.6));
        }
        p.Tap(m.To);
        p.Seconds(p.Uniform(0.5, 1.5));
        return true;
    }
    if (s == "tap") {
        p.Tap(m.From);
        p.Seconds(p.Uniform(0.15, 1.0));
        p.Tap(m.To);
        p.Seconds(p.Uniform(0.5, 3.0));
        return true;
    }
    if (s == "flight") {
        // A hasty hand: taps the target while the handle is still rising (ignored), again once
        // it is up, then taps other rods while it flies and descends (ignored too).
        p.Tap(m.From);
        p.Tap(m.To);
        p.Seconds(0.1);
        p.Tap(m.To);
        for (int i = 0; i < 3; ++i) {
            p.Seconds(p.Uniform(0.0, 0.12));
            const GamePlay* g = GamePlay::Instance.Get();
            if (g && g->CurrentRopeHandle && g->CurrentRopeHandle->IsMoving()) p.Tap(p.Pick(rods));
        }
        p.Seconds(p.Uniform(0.3, 1.0));
        return true;
    }
    // Drags.
    double travel = 0.3, hold = p.Uniform(0.0, 0.2);
    std::vector<glm::vec2> via;
    if (s == "slow") travel = 1.5;
    if (s == "hold") hold = p.Uniform(0.5, 2.0), travel = 0.5;
    if (s == "wander") {
        travel = p.Uniform(0.6, 1.6);
        via = otherRods(1 + p.Pick(3));
        // Over ropes too: the middle of some rope.
        if (!gp->Stage->Ropes.empty()) {
            const auto& rope = gp->Stage->Ropes[static_cast<size_t>(p.Pick(static_cast<int>(gp->Stage->Ropes.size())))];
            if (rope && rope->SimulatedRope() && rope->SimulatedRope()->IsLoaded()) {
                const auto pos = rope->SimulatedRope()->Positions();
                if (!pos.empty())
                    via.insert(via.begin() + p.Pick(static_cast<int>(via.size()) + 1), p.ScreenOf(pos[pos.size() / 2]));
            }
        }
    }
    p.Press(*a);
    p.Seconds(p.Uniform(0.0, 0.25));
    p.DragPath(*a, via, *b, travel);
    for (double t = 0; t < hold && !p.Stopped(); t += 1.0 / 60) p.Move(*b + glm::vec2(p.Pick(7) - 3, p.Pick(7) - 3));
    p.Release(*b);
    // A drag that was dropped early (the rope at full length, out of bounds) or let go within
    // reach of the own rod leaves the handle up or home; the player then taps.
    p.Seconds(0.4);
    if (const GamePlay* g = GamePlay::Instance.Get();
        g && g->CurrentRopeHandle && g->CurrentRopeHandle->IsUp && !g->CurrentRopeHandle->IsMoving())
        p.Tap(m.To);
    p.Seconds(p.Uniform(0.5, 2.0));
    return true;
}

Outcome Play(const std::string& resources, const Run& run, const std::string& scriptDir) {
    Outcome out;
    std::error_code ec;
    const fs::path data = fs::temp_directory_path(ec) / ("knotwork-playtest-" + std::to_string(std::random_device{}()));
    fs::create_directories(data, ec);
    int faults = 0, heldPins = 0;
    const int sink = Engine::Log::AddSink([&](Engine::LogLevel, const std::string& text) {
        if (text.find("faulted") != std::string::npos) ++faults;
        // A rope end the solver holds still while its handle is elsewhere.
        if (text.find("pin held still") != std::string::npos) ++heldPins;
    });
    std::string script;
    {
        App::Options opts;
        opts.Headless = true;
        opts.DataDir = data.string();
        opts.ResourcesDir = resources;
        opts.Level = run.Level;
        opts.Seed = run.Seed;
        App::BootstrapResult boot = App::Bootstrap(opts, "knotwork-playtest");
        if (!boot.Ok()) {
            out.Failures.push_back("the game could not start: " + boot.Error);
        } else {
            App::GameSession session(opts, boot.Where);
            if (auto err = session.Start()) {
                out.Failures.push_back("the game could not start: " + err->Message);
            } else {
                std::mt19937 rng(run.Seed * 7919u + static_cast<uint32_t>(run.Level));
                Player p(session, run, rng, out);
                p.Seconds(0.5);
                std::vector<App::AutoplayMove> solution;
                std::string why;
                if (run.Moves == "solution" && !App::Autoplay::StoredSolution(session, solution, why))
                    p.Fail("no stored solution: " + why);
                // A solution the input did not follow (a drag dropped elsewhere) goes on greedily.
                int budget = run.Moves == "solution" ? static_cast<int>(solution.size()) : 60;
                bool diverged = false;
                const int startLevel = GGame::Game::User().LevelNum();
                // Won: the result entered, or already gone past (a tap on the success card).
                auto won = [&] {
                    const GamePlay* gp = GamePlay::Instance.Get();
                    return GGame::Game::User().LevelNum() > startLevel || (gp && gp->GameState == GameState::Result);
                };
                p.SetStop(won);
                for (int i = 0; i < budget && !p.Stopped() && !won(); ++i) {
                    const GamePlay* gp = GamePlay::Instance.Get();
                    if (!gp || gp->GameState != GameState::Gaming) break;
                    std::optional<App::AutoplayMove> m;
                    if (run.Moves == "solution" && !diverged)
                        m = solution[static_cast<size_t>(i)];
                    else
                        m = GreedyMove(*gp, rng);
                    if (!m) {
                        p.Fail("no legal move left while the level is not won");
                        break;
                    }
                    const auto top = gp->Stage->Rods[static_cast<size_t>(m->From)]->Peek();
                    const int rope = top && top->Rope ? top->Rope->RopeIndex : 0;
                    const bool asPlanned = PlayMove(p, run, *m);
                    ++out.MovesPlayed;
                    if (!asPlanned && run.Moves == "solution" && !diverged) {
                        diverged = true;
                        out.Diverged =
                            "move " + std::to_string(i + 1) + " " + m->Text() + " (the drag before it landed)";
                        budget = 60;
                    }
                    if (g_steps) {
                        std::string st;
                        if (const GamePlay* g = GamePlay::Instance.Get(); g && g->Stage)
                            for (const auto& rod : Stacks(*g)) {
                                st += "[";
                                for (int v : rod) st += std::to_string(v);
                                st += "]";
                            }
                        std::printf("  move %d %s (frame %d): %s\n", i + 1, m->Text().c_str(), p.m_frame, st.c_str());
                    }
                    if (p.Stopped()) break;
                    p.Settle();
                    if (const GamePlay* g = GamePlay::Instance.Get();
                        run.Moves == "solution" && !diverged && g && g->GameState == GameState::Gaming) {
                        // The handle that was on top of From is on To now, or its rope matched there.
                        bool landed = false;
                        for (const auto& h : g->Stage->Rods[static_cast<size_t>(m->To)]->Handles())
                            landed = landed || h.Get() == top.Get();
                        for (const auto& r : g->Stage->Ropes)
                            landed = landed || (r && r->RopeIndex == rope && r->IsMatched && top && !top->IsUp &&
                                                top->Rod.Get() == g->Stage->Rods[static_cast<size_t>(m->To)].Get());
                        if (!landed) {
                            diverged = true;
                            out.Diverged = "move " + std::to_string(i + 1) + " " + m->Text();
                            budget = 60;
                        }
                    }
                    // Between moves nothing may hang in the air once things settle.
                    p.Settle();
                    if (const GamePlay* g = GamePlay::Instance.Get();
                        g && g->GameState == GameState::Gaming && g->CurrentRopeHandle) {
                        const RopeHandle* h = g->CurrentRopeHandle.Get();
                        if (h->IsUp && !h->IsMoving()) {
                            // Left up by a drag let go over its own rod: the player taps it home.
                            p.Tap(m->From);
                            p.Settle();
                        }
                    }
                }
                p.Seconds(3.0);
                if (const GamePlay* gp = GamePlay::Instance.Get(); gp && won()) {
                    out.Won = true;
                } else if (gp && !p.Stopped()) {
                    int matched = 0, ropes = 0;
                    if (gp->Stage)
                        for (const auto& r : gp->Stage->Ropes) {
                            ++ropes;
                            matched += r && r->IsMatched ? 1 : 0;
                        }
                    out.Won = gp->GameState == GameState::Result;
                    const bool all = ropes > 0 && matched == ropes;
                    if (out.Won != all)
                        p.Fail(out.Won ? "won with " + std::to_string(matched) + " of " + std::to_string(ropes) +
                                             " ropes matched"
                                       : "every rope matched but the level is not won");
                    // A quick drag lets go before the handle (at MoveSpeed) has caught up with the
                    // finger, so it may come down elsewhere: a lost solution is no fault then.
                    if (run.Moves == "solution" && !out.Won && out.Diverged.empty())
                        p.Fail("the stored solution was not won (" + std::to_string(matched) + " of " +
                               std::to_string(ropes) + " matched)");
                }
                script = p.Script();
            }
        }
    }
    Engine::Log::RemoveSink(sink);
    out.Faulted = faults;
    if (faults > 0) out.Failures.push_back(std::to_string(faults) + " faulted rope log lines");
    if (heldPins > 0)
        out.Failures.push_back(std::to_string(heldPins) + " steps held a rope's end away from its handle");
    if (!out.OffBoard.empty()) out.Failures.push_back(out.OffBoard);
    if (!scriptDir.empty() && !script.empty()) {
        std::string name = "level" + std::to_string(run.Level) + "-" + run.Style + "-" + run.Moves + "-" +
                           std::to_string(run.Seed) + (run.Realtime ? "-rt" : "") + ".script";
        std::ofstream(fs::path(scriptDir) / name) << script;
    }
    fs::remove_all(data, ec);
    return out;
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources = KW_SHIPPED_RESOURCES, scriptDir;
    int first = 1, last = 50, seeds = 1;
    std::vector<std::string> styles{"tap", "flight", "quick", "slow", "wander", "hold", "off", "far"};
    std::vector<std::string> moveKinds{"solution", "greedy"};
    bool realtime = false, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--levels" && has) {
            const std::string v = argv[++i];
            if (std::sscanf(v.c_str(), "%d-%d", &first, &last) != 2) {
                first = last = std::atoi(v.c_str());
            }
        } else if (a == "--styles" && has) {
            styles = Split(argv[++i]);
        } else if (a == "--moves" && has) {
            const std::string v = argv[++i];
            moveKinds = v == "both" ? std::vector<std::string>{"solution", "greedy"} : std::vector<std::string>{v};
        } else if (a == "--seeds" && has) {
            seeds = std::atoi(argv[++i]);
        } else if (a == "--resources" && has) {
            resources = argv[++i];
        } else if (a == "--scripts" && has) {
            scriptDir = argv[++i];
        } else if (a == "--realtime") {
            realtime = true;
        } else if (a == "--steps") {
            g_steps = verbose = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: knotwork-playtest [--levels A-B|N] [--styles LIST] [--moves solution|greedy|both] "
                         "[--seeds N] [--realtime] [--scripts DIR] [--verbose]\n");
            return 2;
        }
    }
    Engine::Log::SetEchoToStderr(false);
    int runs = 0, failed = 0, won = 0;
    float worst = 0.0f, worstHandle = 0.0f;
    std::string worstAt, worstHandleAt;
    for (int level = first; level <= last; ++level)
        for (const auto& style : styles)
            for (const auto& mk : moveKinds)
                for (int seed = 1; seed <= seeds; ++seed) {
                    Run run{level, style, mk, static_cast<uint32_t>(seed), realtime};
                    const Outcome o = Play(resources, run, scriptDir);
                    ++runs;
                    won += o.Won ? 1 : 0;
                    if (o.WorstOffBoard > worst) {
                        worst = o.WorstOffBoard;
                        worstAt = run.Name() + ": " + o.WorstOffBoardAt;
                    }
                    if (o.WorstHandleOff > worstHandle) {
                        worstHandle = o.WorstHandleOff;
                        worstHandleAt = run.Name() + ": " + o.WorstHandleOffAt;
                    }
                    if (!o.Failures.empty()) {
                        ++failed;
                        for (const auto& f : o.Failures) std::printf("FAIL %s: %s\n", run.Name().c_str(), f.c_str());
                    } else if (verbose) {
                        std::printf("ok   %s: %s in %d moves, off board %.2f, handle off %.2f%s\n", run.Name().c_str(),
                                    o.Won ? "won" : "not won", o.MovesPlayed, o.WorstOffBoard, o.WorstHandleOff,
                                    o.Diverged.empty() ? "" : (", left the solution at " + o.Diverged).c_str());
                    }
                    std::fflush(stdout);
                }
    std::printf("playtest: %d runs, %d won, %d failed; farthest off the board %.2f (%s); a handle %.2f (%s)\n", runs,
                won, failed, worst, worstAt.c_str(), worstHandle, worstHandleAt.c_str());
    return failed == 0 ? 0 : 1;
}
