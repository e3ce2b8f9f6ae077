#include "puzzle/HintAdvisor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analytics/GAWrapper.h"
#include "framework/PlayAidSettings.h"
#include "platform/Log.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintTrial.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/SlicedWork.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"
#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/StageRules.h"
#include "tools/leveltools/StageText.h"

namespace {

using LevelTools::BoardState;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;  // a page without threads: background hints go in slices
#else
constexpr bool kThreads = true;
#endif

// The stacks on screen in the model's coding (rope index + 1, bottom first); false when a stack
// holds something the plan does not know.
bool LiveStacks(const Stage& stage, const LevelTools::Stage& plan, BoardState& out) {
    if (stage.Rods.size() != plan.Rods.size() || stage.Rods.size() > LevelTools::Stage::MaxRods) return false;
    for (size_t r = 0; r < stage.Rods.size(); ++r) {
        const Knotwork::Rod* rod = stage.Rods[r].Get();
        if (!rod) return false;
        const auto& handles = rod->Handles();
        if (handles.size() > LevelTools::Stage::MaxStack) return false;
        out.Count[r] = static_cast<std::uint8_t>(handles.size());
        for (size_t k = 0; k < handles.size(); ++k) {
            const Knotwork::Rope* rope = handles[k] ? handles[k]->Rope.Get() : nullptr;
            const int index = rope ? plan.RopeIndex(rope->RopeIndex) : -1;
            if (index < 0) return false;
            out.Slot[r][k] = static_cast<std::uint8_t>(index + 1);
        }
        for (size_t k = handles.size(); k < LevelTools::Stage::MaxStack; ++k) out.Slot[r][k] = 0;
        if (rod->IsWaitingForMatch())
            out.Waiting = static_cast<std::uint16_t>(out.Waiting | (1u << r));
        else
            out.Waiting = static_cast<std::uint16_t>(out.Waiting & ~(1u << r));
    }
    return true;
}

// The stage in the level tools' model: the plan its file keeps, or, for a stage made by hand
// without one, the same read off the stage file (rods in plan view, ropes, starting stacks).
std::optional<LevelTools::Stage> PlanOf(const Knotwork::StageDesc& desc, const Stage& live, std::string& why) {
    if (!desc.Plan.empty()) {
        const auto parsed = LevelTools::StageText::Parse(desc.Plan);
        if (parsed.Value && parsed.Value->Validate().empty()) return parsed.Value;
    }
    LevelTools::Stage plan;
    plan.Name = desc.Name;
    for (const auto& rod : desc.Rods) plan.Rods.push_back({rod.Position.x, rod.Position.z});
    plan.Stacks.resize(desc.Rods.size());
    std::vector<std::vector<std::pair<int, int>>> slots(desc.Rods.size());  // (slot, rope id) per rod
    for (size_t i = 0; i < desc.Ropes.size(); ++i) {
        const auto& rope = desc.Ropes[i];
        LevelTools::RopeSpec planned;
        planned.Id = rope.Index;
        planned.Colour = rope.Color == Knotwork::RopeColor::Blue     ? 'B'
                         : rope.Color == Knotwork::RopeColor::Yellow ? 'Y'
                                                                     : 'R';
        planned.Length = rope.Length;
        if (!(planned.Length > 0.0) && i < live.Ropes.size() && live.Ropes[i])
            if (auto actor = live.Ropes[i]->SimulatedRope(); actor && actor->Blueprint()) {
                // The length it was made with: a matched rope has been reeled in since.
                planned.Length = 0.0;
                for (float l : RopeSim::BlueprintRestLengths(*actor->Blueprint())) planned.Length += l;
            }
        plan.Ropes.push_back(planned);
        for (const auto& end : rope.Ends)
            if (end.Rod >= 0 && end.Rod < static_cast<int>(slots.size()))
                slots[static_cast<size_t>(end.Rod)].push_back({end.Slot, rope.Index});
    }
    for (size_t r = 0; r < slots.size(); ++r) {
        std::sort(slots[r].begin(), slots[r].end());
        for (const auto& [slot, id] : slots[r]) plan.Stacks[r].push_back(id);
    }
    if (std::string bad = plan.Validate(); !bad.empty()) {
        why = desc.File + ": the stage does not fit the planning model: " + bad;
        return std::nullopt;
    }
    return plan;
}

bool SameStacks(const BoardState& a, const BoardState& b) { return a.Count == b.Count && a.Slot == b.Slot; }
bool SameBoard(const BoardState& a, const BoardState& b) { return SameStacks(a, b) && a.Waiting == b.Waiting; }

// The pairs the ropes kept waiting where the model let them go: each rope such a pair touched
// is pinned as touching it in that arrangement. False when there was nothing new to pin.
bool PinRefusedMatches(LevelTools::StageRules& rules, const HintTrial& trial, const BoardState& expected) {
    const BoardState& seen = trial.Board();
    const std::size_t before = rules.PinnedCount();
    for (int x = 0; x < rules.RodCount(); ++x) {
        if (!seen.IsWaiting(x)) continue;
        const int rope = seen.Slot[x][0] - 1;
        int m0 = -1, m1 = -1;
        expected.Ends(rope, m0, m1);
        if (m0 >= 0) continue;  // the model has it waiting (or elsewhere) too
        for (int b : trial.TouchingOf(rope)) {
            int b0 = -1, b1 = -1;
            seen.Ends(b, b0, b1);
            if (b0 < 0) continue;
            rules.PinTouching(rope, x, seen.Fold[rope], b, b0, b1, seen.Fold[b]);
        }
    }
    return rules.PinnedCount() > before;
}

}  // namespace

// A press's copy of everything the planning needs; the worker reads and writes only this.
struct HintAdvisor::Search {
    LevelTools::Stage Plan;
    std::optional<LevelTools::StageRules> Rules;
    BoardState Live;
    HintTrial::Seed Seed;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    // The rest of the line the last hint came from, when the player has followed it to here.
    std::vector<LevelTools::Move> Follow;
    // The answer, written by the worker before Done: the hint, and the line it starts as it won
    // in the physics.
    std::optional<HintAdvisor::Hint> Result;
    std::vector<LevelTools::Move> Line;
    std::string Why;

    // Off the recorded line the model plans and the physics checks: the planned line is played
    // on a copy of the ropes (HintTrial) and only a line that wins there gives the hint. Where
    // the ropes refuse a match the model counted on, what held the rope is pinned as touching
    // and the line is planned again; where the ropes do better than the model (an extra match)
    // the rest is planned from where they are. The work pauses after each slice (a few A*
    // expansions, one solver step); Result and Why hold the answer once it has run to its end.
    SlicedWork Work();
    // All of it at once (a synchronous press, the worker thread), unless cancelled.
    void Run();
    // One frame's share of it; true once the answer is in.
    bool Advance(const SliceBudget& budget);

private:
    // What one line did in the physics: played as planned, re-planned from where the ropes are
    // after they did better than the model (and after a refused match, unless that ends the check
    // for a plan made afresh), until it wins, faults or runs out of re-plans.
    struct Checked {
        bool Solved = false;
        bool Faulted = false;
        bool Learned = false;               // a refused match was pinned in the model
        std::vector<LevelTools::Move> Won;  // the moves as played
    };
    // `spent` and `out` belong to the caller, which outlives the check.
    SlicedWork Check(std::vector<LevelTools::Move> line, bool followed, bool freshOnRefusal, std::size_t& spent,
                     Checked& out);

    SlicedWork m_work;
};

void HintAdvisor::Search::Run() {
    for (SlicedWork work = Work(); work.Resume();)
        if (Cancel.load(std::memory_order_relaxed)) {
            Why = "the stage changed while the hint was worked out";
            return;
        }
}

bool HintAdvisor::Search::Advance(const SliceBudget& budget) {
    using Clock = std::chrono::steady_clock;
    if (!m_work.Valid()) m_work = Work();
    const auto until = Clock::now() + std::chrono::duration<double, std::milli>(budget.Milliseconds);
    for (int slices = 1;; ++slices) {
        if (!m_work.Resume()) return true;
        if (budget.Slices > 0 ? slices >= budget.Slices : Clock::now() >= until) return false;
    }
}

SlicedWork HintAdvisor::Search::Check(std::vector<LevelTools::Move> line, bool followed, bool freshOnRefusal,
                                      std::size_t& spent, Checked& out) {
    using LevelTools::AStarSearch;
    using Pause = SlicedWork::Pause;
    LevelTools::StageRules& rules = *Rules;
    HintTrial trial;
    trial.Begin(Seed, Live);
    size_t next = 0;
    BoardState expected = Live;
    int replans = 0;
    while (!trial.Solved() && !trial.Faulted()) {
        // A line followed from an earlier hint won in the physics where this model knew less: it
        // is played as it is while its moves fit the stacks the ropes leave, and re-planned only
        // from where it ends.
        if (next < line.size() && rules.IsLegal(trial.Board(), line[next])) {
            if (!followed) rules.Apply(expected, line[next]);
            for (SlicedWork move = trial.PlaySteps(line[next]); move.Resume();) co_yield Pause{};
            out.Won.push_back(line[next]);
            ++next;
            if (followed || trial.Solved() || trial.Faulted() || SameBoard(trial.Board(), expected)) continue;
            const bool pinned = PinRefusedMatches(rules, trial, expected);
            out.Learned = out.Learned || pinned;
            if (pinned && freshOnRefusal) break;
        }
        if (++replans > MaxReplans) break;
        followed = false;
        AStarSearch::Stepper replanning(rules, trial.Board(), MaxExpansions - spent);
        while (!replanning.Step(ExpansionsPerSlice)) co_yield Pause{};
        spent += replanning.Outcome().Expansions;
        if (replanning.Outcome().Outcome != AStarSearch::Status::Found) break;
        line = replanning.Outcome().Solution;
        next = 0;
        expected = trial.Board();
    }
    out.Solved = trial.Solved();
    out.Faulted = trial.Faulted();
}

SlicedWork HintAdvisor::Search::Work() {
    using LevelTools::AStarSearch;
    using Pause = SlicedWork::Pause;
    LevelTools::StageRules& rules = *Rules;
    std::size_t spent = 0;  // A* expansions of all plans so far
    const auto found = [this](LevelTools::Move first, Checked& checked) {
        Hint hint;
        hint.From = first.From;
        hint.To = first.To;
        hint.MovesLeft = static_cast<int>(checked.Won.size());
        Result = hint;
        Line = std::move(checked.Won);
    };
    // A player who follows the hints is shown the rest of the line they came from while it (or
    // what it becomes from where the ropes are) still wins: hints planned afresh at every move
    // could lead in circles, each from a line of its own, and cost a whole search each.
    if (!Follow.empty()) {
        Checked followed;
        for (SlicedWork check = Check(Follow, true, false, spent, followed); check.Resume();) co_yield Pause{};
        if (followed.Solved && !followed.Faulted && !followed.Won.empty()) {
            found(followed.Won.front(), followed);
            co_return;
        }
    }
    std::string failure = "no winning line from here";
    for (int attempt = 0; attempt < MaxPlans; ++attempt) {
        AStarSearch::Stepper planning(rules, Live, MaxExpansions - spent);
        while (!planning.Step(ExpansionsPerSlice)) co_yield Pause{};
        const AStarSearch::Result result = planning.Outcome();
        spent += result.Expansions;
        if (result.Outcome != AStarSearch::Status::Found || result.Solution.empty()) {
            if (attempt == 0 || result.Outcome == AStarSearch::Status::GaveUp)
                failure = result.Outcome == AStarSearch::Status::GaveUp ? "the search ran out of budget"
                                                                        : "no winning line from here";
            break;
        }
        Checked checked;
        for (SlicedWork check = Check(result.Solution, false, attempt < FreshPlans, spent, checked); check.Resume();)
            co_yield Pause{};
        if (checked.Faulted) {
            Why = "the look-ahead in the rope physics faulted";
            co_return;
        }
        if (checked.Solved) {
            found(result.Solution.front(), checked);
            co_return;
        }
        failure = "no planned line from here wins in the rope physics";
        if (!checked.Learned) break;
    }
    Why = failure;
}

void HintAdvisor::Awake() {
    if (Instance && Instance != RefTo<HintAdvisor>()) return;
    Instance = RefTo<HintAdvisor>();
}

void HintAdvisor::OnDestroy() {
    DropPending();
    if (m_worker.joinable()) m_worker.join();
    if (Instance == RefTo<HintAdvisor>()) Instance = {};
}

void HintAdvisor::Update() {
    PollPending();
    GamePlay* gp = GamePlay::Instance.Get();
    if (!gp || gp->Stage != m_stage) {
        m_stage = gp ? gp->Stage : Engine::Ref<::Stage>{};
        m_shown.reset();
        m_count = 0;
        return;
    }
    if (!m_shown) return;
    // The arrow goes when its time is up or when the player lifts a handle.
    const RopeHandle* h = gp->CurrentRopeHandle.Get();
    if (GetWorld().UnscaledTime() - m_shownAt >= ShowSeconds || (h && h->IsMovingUp)) m_shown.reset();
}

float HintAdvisor::ShownAlpha() const {
    if (!m_shown) return 0.0f;
    const double age = GetWorld().UnscaledTime() - m_shownAt;
    // Full for the first half, then fading out.
    const double f = age <= ShowSeconds * 0.5 ? 1.0 : 1.0 - (age - ShowSeconds * 0.5) / (ShowSeconds * 0.5);
    return static_cast<float>(f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f);
}

std::optional<HintAdvisor::Hint> HintAdvisor::Prepare(std::string& why, std::unique_ptr<Search>& search) const {
    search.reset();
    const GamePlay* gp = GamePlay::Instance.Get();
    const ::Stage* stage = gp ? gp->Stage.Get() : nullptr;
    if (!stage) {
        why = "no level is being played";
        return std::nullopt;
    }
    if (gp->GameState != GameState::Gaming) {
        why = "the level is over";
        return std::nullopt;
    }
    if (gp->IsMatching) {
        why = "a rope is being matched";
        return std::nullopt;
    }
    Knotwork::StageDesc desc;
    std::string error;
    if (!Knotwork::StageTemplate::Load(gp->StageResourcePath(), desc, error)) {
        why = error;
        return std::nullopt;
    }
    std::optional<LevelTools::Stage> parsedPlan = PlanOf(desc, *stage, why);
    if (!parsedPlan) return std::nullopt;
    auto work = std::make_unique<Search>();
    work->Plan = std::move(*parsedPlan);
    const LevelTools::Stage& plan = work->Plan;
    work->Rules.emplace(plan, LevelTools::ModelParams{});
    LevelTools::StageRules& rules = *work->Rules;

    // The model's own state after the player's moves, when every one was a move it offers.
    BoardState state = rules.Start();
    bool replayed = true;
    if (const MoveHistory* history = MoveHistory::Instance.Get()) {
        for (const auto& m : history->Moves()) {
            const LevelTools::Move move{static_cast<std::uint8_t>(m.From), static_cast<std::uint8_t>(m.To)};
            if (m.From < 0 || m.To < 0 || !rules.IsLegal(state, move)) {
                replayed = false;
                break;
            }
            rules.Apply(state, move);
        }
    }
    BoardState live = state;
    if (!LiveStacks(*stage, plan, live)) {
        why = "the stacks on screen do not fit the stage's plan";
        return std::nullopt;
    }
    if (!replayed || !SameStacks(state, live)) {
        // Unknown history: pairs lie as a template lays them (no known fold source).
        live.Fold.fill(BoardState::NoRod);
    }
    if (live.Solved()) {
        why = "every rope is matched";
        return std::nullopt;
    }
    // Still on the stage's recorded solution (proven in the game at several paces when the stage
    // was made): its next move. It is a shortest one in the model too.
    if (replayed && SameStacks(state, live)) {
        const auto& played =
            MoveHistory::Instance ? MoveHistory::Instance->Moves() : std::vector<MoveHistory::MoveRecord>{};
        bool onLine = played.size() < desc.Solution.size();
        for (size_t i = 0; onLine && i < played.size(); ++i)
            onLine = desc.Solution[i] == std::to_string(played[i].From) + ">" + std::to_string(played[i].To);
        int from = -1, to = -1;
        if (onLine && std::sscanf(desc.Solution[played.size()].c_str(), "%d>%d", &from, &to) == 2 && from >= 0 &&
            to >= 0 && from < static_cast<int>(stage->Rods.size()) && to < static_cast<int>(stage->Rods.size())) {
            Hint hint;
            hint.From = from;
            hint.To = to;
            hint.MovesLeft = static_cast<int>(desc.Solution.size() - played.size());
            return hint;
        }
    }
    // Off the recorded line: a search, on a copy of the stage taken now; first the rest of the last
    // hint's line, when the moves since are its first ones.
    if (!HintTrial::Capture(*stage, plan, work->Seed, why)) return std::nullopt;
    work->Live = live;
    const Moment now = Now();
    if (!m_line.empty() && now.Stage == m_lineAt.Stage && now.Level == m_lineAt.Level &&
        now.Resets == m_lineAt.Resets && now.Moves.size() >= m_lineAt.Moves.size() &&
        now.Moves.size() - m_lineAt.Moves.size() < m_line.size() &&
        std::equal(m_lineAt.Moves.begin(), m_lineAt.Moves.end(), now.Moves.begin()) &&
        std::equal(now.Moves.begin() + static_cast<std::ptrdiff_t>(m_lineAt.Moves.size()), now.Moves.end(),
                   m_line.begin()))
        for (size_t i = now.Moves.size() - m_lineAt.Moves.size(); i < m_line.size(); ++i)
            work->Follow.push_back(
                {static_cast<std::uint8_t>(m_line[i].first), static_cast<std::uint8_t>(m_line[i].second)});
    search = std::move(work);
    return std::nullopt;
}

std::optional<HintAdvisor::SliceBudget> HintAdvisor::Sliced() const {
    if (!kThreads && !m_sliced) return SliceBudget{};
    return m_sliced;
}

std::optional<HintAdvisor::Hint> HintAdvisor::Find(std::string& why) const {
    std::unique_ptr<Search> search;
    if (auto hint = Prepare(why, search)) return hint;
    if (!search) return std::nullopt;
    search->Run();
    why = search->Why;
    Remember(*search);
    return search->Result;
}

void HintAdvisor::Remember(const Search& done) const {
    if (!done.Result) return;
    m_line.clear();
    for (const auto& move : done.Line) m_line.emplace_back(move.From, move.To);
    m_lineAt = Now();
}

void HintAdvisor::Show(const Hint& hint) {
    m_shown = hint;
    m_shownAt = GetWorld().UnscaledTime();
    ++m_count;
    if (GAWrapper* ga = GAWrapper::Instance.Get())
        if (const GamePlay* gp = GamePlay::Instance.Get()) ga->DE_Hint(gp->CurrentLevel);
}

std::string HintAdvisor::ShowHint() {
    if (!PlayAidSettings::Current().Hint) return PlayAidSettings::SwitchedOff("hint");
    std::string why;
    auto hint = Find(why);
    if (!hint) return why;
    Show(*hint);
    return {};
}

HintAdvisor::Moment HintAdvisor::Now() const {
    Moment m;
    if (const GamePlay* gp = GamePlay::Instance.Get()) {
        m.Stage = gp->Stage;
        m.Level = gp->CurrentLevel;
        m.Resets = gp->ResetCount;
    }
    if (const MoveHistory* history = MoveHistory::Instance.Get())
        for (const auto& move : history->Moves()) m.Moves.emplace_back(move.From, move.To);
    return m;
}

std::string HintAdvisor::RequestHint() {
    if (!m_inBackground) return ShowHint();
    if (!PlayAidSettings::Current().Hint) return PlayAidSettings::SwitchedOff("hint");
    if (m_pending) return "a hint is being worked out";
    // A dropped search still winding down on a worker (it stops at its next slice) is waited for
    // here, so that no two workers ever run.
    if (m_worker.joinable()) m_worker.join();
    m_lastMiss.clear();
    std::string why;
    std::unique_ptr<Search> search;
    if (auto hint = Prepare(why, search)) {
        Show(*hint);
        return {};
    }
    if (!search) return m_lastMiss = why;
    m_pending = std::move(search);
    m_pendingAt = Now();
    m_pendingSliced = Sliced().has_value();
    // Sliced, the first slice runs in the next frame's update.
#if !(defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
    if (!m_pendingSliced)
        m_worker = std::thread([work = m_pending] {
            work->Run();
            work->Done.store(true, std::memory_order_release);
        });
#endif
    return {};
}

void HintAdvisor::DropPending() {
    if (!m_pending) return;
    m_pending->Cancel.store(true, std::memory_order_relaxed);
    m_pending.reset();
}

void HintAdvisor::PollPending() {
    if (!m_pending) return;
    // Anything the player did since the press (a handle lifted included) makes the answer stale.
    const GamePlay* gp = GamePlay::Instance.Get();
    const RopeHandle* held = gp ? gp->CurrentRopeHandle.Get() : nullptr;
    if (!gp || gp->GameState != GameState::Gaming || gp->IsMatching || (held && held->IsMovingUp) ||
        !(Now() == m_pendingAt)) {
        m_lastMiss = "the stage changed while the hint was worked out";
        DropPending();
        return;
    }
    if (m_pendingSliced) {
        if (!m_pending->Advance(Sliced().value_or(SliceBudget{}))) return;
    } else {
        if (!m_pending->Done.load(std::memory_order_acquire)) return;
        m_worker.join();
    }
    const std::shared_ptr<Search> done = std::move(m_pending);
    Remember(*done);
    if (done->Result)
        Show(*done->Result);
    else
        m_lastMiss = done->Why;
}
