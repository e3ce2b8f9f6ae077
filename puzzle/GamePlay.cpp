#include "puzzle/GamePlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ads/Ads.h"
#include "analytics/GAWrapper.h"
#include "framework/PlayAidSettings.h"
#include "haptics/Vibrator.h"
#include "platform/Preferences.h"
#include "platform/Tweening.h"
#include "player/Game.h"
#include "player/LevelRecords.h"
#include "puzzle/IGameUI.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"

namespace {
int LevelSource() {
    if (GamePlay* gp = GamePlay::Instance.Get()) return gp->CurrentLevel;
    return GGame::Game::User().LevelNum();
}

int ReadMask(Engine::Fields& f, const char* name, int current) {
    const auto* j = f.Raw(name);
    if (!j) return current;
    if (j->is_number_integer()) return j->get<int>();
    if (j->is_array()) {
        int mask = 0;
        for (auto& e : *j) {
            const int layer = e.is_string() ? Engine::Layers::NameToLayer(e.get<std::string>()) : -1;
            if (layer < 0) {
                f.Error(name, "unknown layer " + e.dump());
                return current;
            }
            mask |= 1 << layer;
        }
        return mask;
    }
    f.Error(name, "expected a layer mask or a list of layer names");
    return current;
}
}  // namespace

GamePlay::GamePlay() : RodLayerMask(1 << PuzzleLayers::Rod), BoundariesMask(1 << PuzzleLayers::Boundary) {}

GamePlay::~GamePlay() = default;

void GamePlay::LoadFields(Engine::Fields& f) {
    f.ReadRef("StageRoot", StageRoot);
    f.ReadRef("Env", Env);
    f.ReadRef("Stage", Stage);
    f.Read("ThemeChangeNum", ThemeChangeNum);
    f.Read("SecondGuideLevel", SecondGuideLevel);
    f.ReadRef("ResultParticle", ResultParticle);
    f.ReadRef("GameCamera", GameCamera);
    f.Read("MatchFxTemplate", MatchFxTemplate);
    f.ReadRef("RopeCollisionManager", RopeCollisionManager);
    f.Read("MoveSpeed", MoveSpeed);
    f.Read("CupRadius", CupRadius);
    RodLayerMask = ReadMask(f, "RodLayerMask", RodLayerMask);
    BoundariesMask = ReadMask(f, "BoundariesMask", BoundariesMask);
    if (ThemeChangeNum < 1) f.Error("ThemeChangeNum", "must be at least 1");
    if (!(MoveSpeed > 0.0f)) f.Error("MoveSpeed", "must be above 0");
    if (!(CupRadius > 0.0f)) f.Error("CupRadius", "must be above 0");
}

// ---------------------------------------------------------------- lifecycle

void GamePlay::Awake() {
    if (Instance && Instance != RefTo<GamePlay>()) {
        m_isDuplicate = true;
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    // Scene changes do not exist in this engine: the controller lives as long as its world.
    Instance = RefTo<GamePlay>();
    Engine::Random::InitState(Engine::LocalClock::Now().Millisecond);
    GGame::Game::User().Init();
    if (auto err = GGame::Game::LevelManager().Init())
        Engine::Log::Error("GamePlay: the level table could not be loaded: " + err->Describe());
    GameState = ::GameState::Hall;
    if (Stage) {
        GetWorld().Destroy(Stage->ObjectHandle());
        Stage = {};
    }
    if (ResultParticle) ResultParticle->Stop();
    Ads::SetCurrentLevelSource(&LevelSource);
}

void GamePlay::Start() {
    if (m_isDuplicate) return;
    EnterHallState();
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->DE_Enter();
}

void GamePlay::OnDestroy() {
    if (Instance == RefTo<GamePlay>()) {
        Instance = {};
        Ads::SetCurrentLevelSource(nullptr);
    }
}

// ---------------------------------------------------------------- properties

int GamePlay::Score() const { return GGame::Game::User().Score.Value(); }

void GamePlay::SetScore(int value) {
    GGame::Game::User().Score.SetValue(value);
    if (IGameUI* ui = IGameUI::Current()) ui->SetScore(value);
}

void GamePlay::SetProgress(float value) {
    m_progress = value;
    if (IGameUI* ui = IGameUI::Current()) ui->SetProgresss(value);
}

int GamePlay::ThemeIndexOf(int level, int themeChangeNum) {
    const int n = std::max(1, themeChangeNum);
    return ((level - 1) / n) % 6;
}

// ---------------------------------------------------------------- flow

void GamePlay::ResetGame(bool) {
    m_isPressed = false;
    m_lastHitCup = false;
    m_bufferedPresses.clear();
    IsMatching = false;
    CurrentRopeHandle = {};
    GetWorld().SetTimeScale(1.0);
    User& user = GGame::Game::User();
    m_replayWon = false;
    m_dailyWon = false;
    CurrentLevel = m_replayLevel > 0 ? m_replayLevel : user.LevelNum();
    SetProgress(0.0f);
    if (auto cm = CollisionManager()) cm->InitializeCollisionData();
    StageInfo = GGame::Game::LevelManager().GetStageInfo(CurrentLevel);
    const int levelIdx = GGame::Game::LevelManager().GetLevelIdx(CurrentLevel);
    if (Stage) {
        // Switched off first so its ropes leave the solver now, not at the end of the frame
        // where they would still push the new stage's ropes about for a step.
        Stage->Object().SetActive(false);
        GetWorld().Destroy(Stage->ObjectHandle());
    }
    Stage = {};
    Knotwork::StageTemplate::Built built;
    if (!m_dailyPath.empty()) {
        Knotwork::StageDesc daily;
        std::string error;
        if (Knotwork::StageTemplate::Load(m_dailyPath, daily, error)) {
            if (auto made = Knotwork::StageTemplate::Instantiate(GetWorld(), daily, m_dailyPath, StageRoot)) {
                built.Root = made.Root;
                built.ResourcePath = m_dailyPath;
            } else {
                error = made.Error;
            }
        }
        if (!built.Root) {
            // The level itself is played instead: a broken daily must not leave an empty board.
            Engine::Log::Error("GamePlay: the daily stage " + m_dailyDate + " cannot be played: " + error);
            m_dailyPath.clear();
            m_dailyDate.clear();
        }
    }
    if (!built.Root) built = Knotwork::StageTemplate::InstantiateNearest(GetWorld(), levelIdx, StageRoot);
    m_stageResourcePath = built.ResourcePath;
    if (built.Root) {
        Stage = built.Root->GetComponent<::Stage>();
        if (!Stage) Engine::Log::Error("GamePlay: " + built.ResourcePath + " has no Stage at its root");
    }
    ResetTheme();
}

void GamePlay::ResetTheme() {
    const int index = ThemeIndexOf(CurrentLevel, ThemeChangeNum);
    if (index == m_themeId) return;
    m_themeId = index;
    if (index < 0) {
        // A level below 1 (a damaged profile) has no theme of its own: keep what is shown.
        Engine::Log::Error("GamePlay: no theme for level " + std::to_string(CurrentLevel));
        return;
    }
    const std::string path = "Theme/Scene_" + std::to_string(index + 1);
    auto env = Engine::Templates::Instantiate(GetWorld(), path);
    if (!env) {
        // The old environment stays: a bare scene is worse than last theme's.
        Engine::Log::Error("GamePlay: theme not loaded: " + env.Error);
        return;
    }
    if (Env) GetWorld().Destroy(Env);
    Env = env.Root;
}

void GamePlay::EnterHallState() {
    if (ResultParticle) {
        ResultParticle->Stop();
        ResultParticle->Clear();
    }
    ResetGame(false);
    EnterGameState();
}

void GamePlay::EnterGameState() {
    GameState = ::GameState::Gaming;
    if (ResultParticle) {
        ResultParticle->Stop();
        ResultParticle->Clear();
    }
    IGameUI* ui = IGameUI::Current();
    if (ui) {
        ui->ShowGameUI();
        ui->ResetGameScreen(CurrentLevel, Progress(), Score());
        ui->UpdateSkipButton();
    }
    const bool daily = !m_dailyDate.empty();
    if (daily && ui) ui->SetLevelCaption("DAILY " + m_dailyDate);
    if (!daily && (CurrentLevel == 1 || CurrentLevel == SecondGuideLevel)) {
        if (ui) {
            ui->ShowGuideScreen();
            ui->SetGuideIsEnterGame(true);
        }
    }
    GetWorld().SetTimeScale(1.0);
    GGame::Game::User().CurrentPlayCount += 1;
    if (daily) return;
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->OnProgressionStart(CurrentLevel);
}

void GamePlay::Play() {
    ResetGame(false);
    EnterGameState();
}

void GamePlay::Restart() {
    if (RefusesLevelChange("reset")) return;
    ResetGame(false);
    EnterGameState();
}

void GamePlay::NextLevel() {
    ResetGame(false);
    EnterGameState();
}

std::string GamePlay::Replay(int level) {
    if (!PlayAidSettings::Current().LevelSelect) return "level select is switched off";
    const int reached = GGame::Game::User().LevelNum();
    if (level < 1 || level > reached)
        return "level " + std::to_string(level) + " is not reached yet (1 to " + std::to_string(reached) + ")";
    if (RefusesLevelChange("replay")) return "the level is won and the next one is not built yet";
    // The stored level itself is played the usual way, so its win still raises it.
    LeaveDaily();
    m_replayLevel = level < reached ? level : 0;
    ResetGame(false);
    EnterGameState();
    return {};
}

std::string GamePlay::PlayDaily(const std::string& resourcePath, const std::string& date) {
    if (!PlayAidSettings::Current().Daily) return "the daily stage is switched off";
    if (RefusesLevelChange("daily")) return "the level is won and the next one is not built yet";
    Knotwork::StageDesc probe;
    std::string error;
    if (!Knotwork::StageTemplate::Load(resourcePath, probe, error)) return error;
    m_replayLevel = 0;
    m_dailyPath = resourcePath;
    m_dailyDate = date;
    ResetGame(false);
    EnterGameState();
    return {};
}

void GamePlay::LeaveDaily() {
    m_dailyPath.clear();
    m_dailyDate.clear();
}

bool GamePlay::IsLevelWon() const {
    const ::Stage* stage = Stage.Get();
    if (!stage || stage->Ropes.empty()) return false;
    for (const auto& rope : stage->Ropes)
        if (!rope || !rope->IsMatched) return false;
    return true;
}

bool GamePlay::RefusesLevelChange(const std::string& what) const {
    if (!IsLevelWon()) return false;
    // The success routine is storing the next level and opening its screen: rebuilding or
    // skipping now would put that screen over a live level, or count the level twice.
    Engine::Log::Info("GamePlay: " + what + " ignored: level " + std::to_string(CurrentLevel) +
                      " is won and the next level is not built yet");
    return true;
}

void GamePlay::CheckSuccess() {
    const ::Stage* stage = Stage.Get();
    if (!stage) return;
    for (const auto& rope : stage->Ropes)
        if (!rope || !rope->IsMatched) return;
    GameSuccess();
}

void GamePlay::GameSuccess() {
    if (GameState == ::GameState::Result) return;
    EnterResultState(true);
    StartRoutine(GameSuccessCo());
}

void GamePlay::GameFail() {
    if (GameState == ::GameState::Result) return;
    EnterResultState(false);
    StartRoutine(GameFailCo());
}

void GamePlay::EnterResultState(bool) {
    if (GameState == ::GameState::Result) return;
    GameState = ::GameState::Result;
    User& user = GGame::Game::User();
    if (Score() > user.BestScore.Value()) {
        user.BestScore.SetValue(Score());
        IsNewRecord = true;
    }
    if (IGameUI* ui = IGameUI::Current()) ui->ShowResultUI();
}

Engine::Routine GamePlay::GameSuccessCo() {
    co_await Engine::NextFrame();
    if (ResultParticle) ResultParticle->Play();
    if (const ::Stage* stage = Stage.Get())
        for (const auto& rod : stage->Rods)
            if (Engine::ParticleEffect* c = rod ? rod->ConfettiEffect.Get() : nullptr) {
                c->Object().SetActive(true);
                c->Play();
            }
    co_await Engine::Seconds(0.3);
    User& user = GGame::Game::User();
    if (!m_dailyDate.empty()) {
        // The daily is no level: the stored level and the level records stay as they are.
        const MoveHistory* history = MoveHistory::Instance.Get();
        const ::Stage* stage = Stage.Get();
        const int moves = history ? static_cast<int>(history->Moves().size()) : (stage ? stage->Moves : 0);
        const std::string key = DailyWonKey(m_dailyDate);
        const int before = Engine::Preferences::GetInt(key, 0);
        if (before <= 0 || moves < before) Engine::Preferences::SetInt(key, std::max(1, moves));
        Engine::Log::Info("Daily stage " + m_dailyDate + " won in " + std::to_string(moves) + " moves");
        LeaveDaily();
        m_dailyWon = true;
        ResetCount = 0;
        if (IGameUI* ui = IGameUI::Current()) ui->ShowSuccScreen();
        co_return;
    }
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->PE_ResetClickCount(CurrentLevel, ResetCount);
    ResetCount = 0;
    if (PlayAidSettings::Current().LevelSelect) {
        if (const ::Stage* stage = Stage.Get()) {
            // The moves that stand (taken-back ones do not count); without a history, every move.
            const MoveHistory* history = MoveHistory::Instance.Get();
            const int moves = history ? static_cast<int>(history->Moves().size()) : stage->Moves;
            LevelRecords::NoteWin(CurrentLevel, moves, stage->FewestMoves);
        }
    }
    // A replayed level is below the stored one: its win leaves the stored level alone, and the
    // next level played is the stored one.
    if (m_replayLevel > 0) {
        m_replayLevel = 0;
        m_replayWon = true;
    } else
        user.SetLevelNum(user.LevelNum() + 1);
    if (IGameUI* ui = IGameUI::Current()) ui->ShowSuccScreen();
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->OnProgressionComplete(CurrentLevel);
    Engine::Log::Info("Pass Level :" + std::to_string(CurrentLevel));
}

Engine::Routine GamePlay::GameFailCo() {
    co_await Engine::Seconds(1.0);
    if (IGameUI* ui = IGameUI::Current()) ui->ShowFailUI();
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->OnProgressionFailScore(CurrentLevel);
}

// ---------------------------------------------------------------- input

Engine::Ref<::RopeCollisionManager> GamePlay::CollisionManager() const {
    if (RopeCollisionManager) return RopeCollisionManager;
    return GetWorld().FindComponent<::RopeCollisionManager>();
}

Engine::Camera* GamePlay::CameraForRays() const {
    if (Engine::Camera* c = GameCamera.Get()) return c;
    return Engine::Camera::Main().Get();
}

void GamePlay::ResetAllLights() const {
    if (const ::Stage* stage = Stage.Get())
        for (const auto& rod : stage->Rods)
            if (rod) rod->ResetLight();
}

void GamePlay::OnPointerDown(const Engine::PointerEventData& eventData) {
    m_pointerPosition = eventData.Position;
    m_lastHitCup = false;
    if (GameState != ::GameState::Gaming) return;
    if (IsMatching || !m_bufferedPresses.empty()) {
        // Kept, not dropped: a tap swallowed while a match animates would leave a lifted handle
        // hanging with no sign that the tap was seen. Four are kept (two moves, a lift and its
        // target each), applied in order once the animation is over and each handle before has
        // stopped; a fifth pushes out the oldest. The rods' state is left alone until then. A
        // press while the current handle itself rises or flies is still ignored: one handle
        // moves at a time, and its own motion is short enough to wait for.
        if (m_bufferedPresses.size() >= MaxBufferedPresses)
            m_bufferedPresses.erase(m_bufferedPresses.begin(), m_bufferedPresses.end() - (MaxBufferedPresses - 1));
        m_bufferedPresses.push_back({eventData.Position, false});
        return;
    }
    PressAt(eventData.Position);
}

void GamePlay::PressAt(glm::vec2 position) {
    m_lastHitCup = false;
    m_isPressed = true;
    RopeHandle* current = CurrentRopeHandle.Get();
    if (current && current->IsMoving()) return;
    Engine::Camera* cam = CameraForRays();
    if (!cam) return;
    auto hit = Engine::Physics::Raycast(cam->ScreenPointToRay(position), 1e30f, RodLayerMask);
    if (!hit || !hit->Hit) return;
    auto rod = hit->Hit->GetComponent<Knotwork::Rod>();
    if (!rod) return;
    m_lastHitCup = true;
    if (current && current->IsUp) {
        Engine::Ref<Knotwork::Rod> own = current->Rod;
        if (!rod->CanTakeHandle() || rod == own) {
            current->MoveToRod(own, RopeHandle::TapReturnDuration);
        } else {
            if (own) own->Pop();
            rod->Add(CurrentRopeHandle);
            current->MoveToRod(rod, RopeHandle::MoveToRodDuration);
        }
    } else {
        CurrentRopeHandle = {};
        if (rod->HasHandle()) {
            auto top = rod->Peek();
            const Knotwork::Rope* rope = top ? top->Rope.Get() : nullptr;
            if (top && !(rope && rope->IsMatched)) {
                CurrentRopeHandle = top;
                top->MoveUpBall();
                if (IGameUI* ui = IGameUI::Current(); ui && ui->HasGuideScreen()) ui->OnHandleClick();
            }
        }
    }
    Vibrator::VibratorLight();
}

void GamePlay::OnMatchAnimationEnded() {
    bool animating = false;
    if (const ::Stage* stage = Stage.Get())
        for (const auto& rod : stage->Rods) animating = animating || (rod && rod->IsMatchAnimating());
    IsMatching = animating;
}

void GamePlay::ApplyBufferedPress() {
    const BufferedPress press = m_bufferedPresses.front();
    m_bufferedPresses.erase(m_bufferedPresses.begin());
    // Still held, the drag goes on from where the finger is now (the pointer position is
    // left as the latest event set it).
    PressAt(press.Position);
    // The finger already went up: the press and its release make one tap.
    if (press.Released) OnMoveEnd();
}

void GamePlay::OnPointerUp(const Engine::PointerEventData& eventData) {
    m_pointerPosition = eventData.Position;
    if (!m_bufferedPresses.empty()) m_bufferedPresses.back().Released = true;
    if (GetWorld().TimeScale() == 0.0) {
        // The finger went up under the pause card: the board is not in play, so the drag is
        // called off rather than dropped wherever the frozen handle hangs. A dragged handle
        // heads home once the game resumes; one still over its own rod stays up.
        m_isPressed = false;
        m_lastHitCup = false;
        ResetAllLights();
        RopeHandle* handle = CurrentRopeHandle.Get();
        if (handle && !handle->IsMoving() && handle->NeedGoBack)
            handle->MoveToRod(handle->Rod, RopeHandle::MoveToRodDuration);
        return;
    }
    OnMoveEnd();
}

void GamePlay::OnDrag(const Engine::PointerEventData& eventData) { m_pointerPosition = eventData.Position; }

void GamePlay::Update() {
    if (!m_bufferedPresses.empty() && !IsMatching) {
        // One a frame, each once the handle the one before lifted or sent has stopped moving:
        // a press during that motion would be ignored.
        const RopeHandle* current = CurrentRopeHandle.Get();
        if (GameState != ::GameState::Gaming)
            m_bufferedPresses.clear();
        else if (!(current && current->IsMoving()))
            ApplyBufferedPress();
    }
    DragStep();
}

void GamePlay::DragStep() {
    if (GameState != ::GameState::Gaming || !m_isPressed || !m_lastHitCup) return;
    RopeHandle* handle = CurrentRopeHandle.Get();
    if (!handle || handle->IsMoving()) return;
    const Knotwork::Rope* rope = handle->Rope.Get();
    if (IsOutBound(m_pointerPosition) || (rope && rope->IsMovedToMaxLength())) {
        OnMoveEnd();
        return;
    }
    Knotwork::Rod* rod = handle->Rod.Get();
    Engine::Camera* cam = CameraForRays();
    if (!rod || !cam) return;
    const Engine::Ray ray = cam->ScreenPointToRay(m_pointerPosition);
    float enter = 0.0f;
    rod->MovePlane.Raycast(ray, enter);
    const glm::vec3 here = handle->GetTransform().Position();
    // A ray along the plane never meets it: the handle stays where it is.
    const glm::vec3 target = glm::dot(ray.Direction, rod->MovePlane.Normal) == 0.0f ? here : ray.At(enter);
    const glm::vec3 delta = target - here;
    const float dist = glm::length(delta);
    const float step = static_cast<float>(GetWorld().DeltaTime()) * MoveSpeed;
    const glm::vec3 next = (dist <= step || dist == 0.0f) ? target : here + delta / dist * step;
    handle->MoveBall(next);
    ResetAllLights();
    if (auto t = GetTarget(handle->GetTransform().Position())) t->SetHighLight();
}

void GamePlay::OnMoveEnd() {
    m_isPressed = false;
    m_lastHitCup = false;
    ResetAllLights();
    RopeHandle* handle = CurrentRopeHandle.Get();
    if (!handle || handle->IsMoving()) return;
    if (!handle->NeedGoBack) return;
    Engine::Ref<Knotwork::Rod> own = handle->Rod;
    auto target = GetTarget(handle->GetTransform().Position());
    // A rod that is pulling a matched rope away would erase the handle with its pair: the
    // handle goes home instead.
    if (target && target != own && target->CanTakeHandle()) {
        if (own) own->Pop();
        target->Add(CurrentRopeHandle);
        handle->MoveToRod(target, RopeHandle::MoveToRodDuration);
    } else {
        handle->MoveToRod(own, RopeHandle::MoveToRodDuration);
    }
    if (IGameUI* ui = IGameUI::Current(); ui && ui->HasGuideScreen()) ui->OnHandleRelease();
}

Engine::Ref<Knotwork::Rod> GamePlay::GetTarget(glm::vec3 pos) const {
    Engine::Ref<Knotwork::Rod> best;
    float bestDistance = FLT_MAX;
    const ::Stage* stage = Stage.Get();
    if (!stage) return best;
    for (const auto& rod : stage->Rods) {
        if (!rod) continue;
        const glm::vec2 xz = rod->XZ();
        const float dx = xz.x - pos.x, dz = xz.y - pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d < CupRadius && d < bestDistance) {
            bestDistance = d;
            best = rod;
        }
    }
    return best;
}

bool GamePlay::IsOutBound(glm::vec2 screenPos) const {
    if (screenPos.x < 1.0f || screenPos.y < 1.0f || screenPos.x >= static_cast<float>(Engine::Device::ScreenWidth()))
        return true;
    Engine::Camera* cam = CameraForRays();
    if (!cam) return false;
    return Engine::Physics::Raycast(cam->ScreenPointToRay(screenPos), 1e30f, BoundariesMask).has_value();
}
