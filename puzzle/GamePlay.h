#pragma once
// The gameplay controller: game state, the level being played, the live stage and theme, level
// resets and starts, the win decision and the result flow; and the player's input on the
// puzzle (press a rod to lift its top handle, tap or drag it to another rod).
//
// Pointer events arrive from the in-game touch surface through OnPointerDown / OnDrag /
// OnPointerUp. The drag step polls the pointer each frame; headless, the pointer position is
// the one of the latest event received (a drag event only records it).
//
// Screens are reached through IGameUI (see IGameUI.h); the ads pacing reads CurrentLevel
// through the source this controller installs in Ads while it lives.
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/UI.h"
#include "player/StageInfo.h"
#include "puzzle/GameState.h"

namespace Knotwork {
class Rod;
}
class RopeHandle;
class RopeCollisionManager;
class Stage;

class GamePlay : public Engine::Component {
public:
    static inline Engine::Ref<GamePlay> Instance;

    // ---- play flow ----
    ::GameState GameState = ::GameState::Hall;
    int CurrentLevel = 0;
    ::StageInfo StageInfo;
    Engine::Ref<::Stage> Stage;
    Engine::ObjectRef StageRoot;
    Engine::ObjectRef Env;
    int ThemeChangeNum = 3;
    int SecondGuideLevel = 7;
    int ResetCount = 0;
    bool IsNewRecord = false;
    bool IsMatching = false;
    Engine::Ref<Engine::ParticleEffect> ResultParticle;
    Engine::Ref<Engine::Camera> GameCamera;  // empty: the main camera
    Engine::TemplateRef MatchFxTemplate;
    Engine::Ref<::RopeCollisionManager> RopeCollisionManager;  // empty: the scene's first

    // ---- input ----
    Engine::Ref<RopeHandle> CurrentRopeHandle;
    float MoveSpeed = 5.0f;
    float CupRadius = 2.5f;
    int RodLayerMask;
    int BoundariesMask;

    GamePlay();
    ~GamePlay() override;

    int Score() const;
    void SetScore(int value);
    float Progress() const { return m_progress; }
    void SetProgress(float value);
    int ThemeId() const { return m_themeId; }

    void ResetGame(bool isHall);
    void ResetTheme();
    void EnterHallState();
    void EnterGameState();
    void Play();
    void Restart();
    void NextLevel();
    // Plays an earlier level again (1 up to the stored level). Its win writes its record but
    // leaves the stored level where it is; the next level after it is the stored one. Returns
    // what stopped it (nothing changed then), or an empty text.
    std::string Replay(int level);
    // The level being replayed, or 0 while the stored level is played.
    int ReplayLevel() const { return m_replayLevel; }
    // The replay on screen was won and its success stored (the stored level did not move, so
    // this is how a driver tells a replayed win from the stage still being on its way there).
    bool ReplayWon() const { return m_replayWon; }
    // Stops replaying: the next level built is the stored one.
    void LeaveReplay() { m_replayLevel = 0; }
    // The daily stage (a play aid beside the level flow): plays the stage held under
    // `resourcePath` (StageTemplate::SetMemoryStage) as the stage of `date` ("YYYY-MM-DD"). It
    // shows no guide and sends no progression events; its win stores DailyWonKey(date) (the fewest
    // moves it was won in) and leaves the stored level where it is, and the level after it is the
    // stored one. Returns what stopped it (nothing changed then), or an empty text.
    std::string PlayDaily(const std::string& resourcePath, const std::string& date);
    // The same before the controller's first frame: the first stage it builds is the daily.
    void StartWithDaily(const std::string& resourcePath, const std::string& date) {
        m_dailyPath = resourcePath;
        m_dailyDate = date;
    }
    // The date of the daily on screen, or empty while a level is played.
    const std::string& DailyDate() const { return m_dailyDate; }
    // The daily on screen was won and its completion stored.
    bool DailyWon() const { return m_dailyWon; }
    // Stops playing the daily: the next level built is the stored one.
    void LeaveDaily();
    static std::string DailyWonKey(const std::string& date) { return "DailyWon_" + date; }
    // The hall's daily button asks for today's daily; the game's driver takes the request after
    // the frame (the stage is made and proven outside this world).
    void RequestDaily() { m_dailyRequested = true; }
    bool TakeDailyRequest() { return std::exchange(m_dailyRequested, false); }
    void CheckSuccess();
    void GameSuccess();
    void GameFail();
    void EnterResultState(bool isSucc);

    void OnPointerDown(const Engine::PointerEventData& eventData);
    void OnPointerUp(const Engine::PointerEventData& eventData);
    void OnDrag(const Engine::PointerEventData& eventData);
    void OnMoveEnd();
    // A rod's match animation has ended: IsMatching follows the rods still animating, and a
    // press that came while it ran is applied now.
    void OnMatchAnimationEnded();
    Engine::Ref<Knotwork::Rod> GetTarget(glm::vec3 pos) const;
    bool IsOutBound(glm::vec2 screenPos) const;

    // Input state, for traces and tests.
    bool IsPressed() const { return m_isPressed; }
    bool LastHitCup() const { return m_lastHitCup; }
    glm::vec2 PointerPosition() const { return m_pointerPosition; }
    // The stage template the current stage came from (may differ from the level's own when
    // that one is missing or broken).
    const std::string& StageResourcePath() const { return m_stageResourcePath; }

    // Every rope of the live stage is matched: the level is won, from the last rope's match
    // until the next level is built. A stage without ropes is never won.
    bool IsLevelWon() const;
    // Reset and skip ask this first: while the level is won they do nothing, and the log says
    // so, naming `what`.
    bool RefusesLevelChange(const std::string& what) const;
    // Presses that came during a match animation (or while kept ones are being played), kept to
    // be applied in order once it is over (at most four: two lifts and where they go).
    static constexpr size_t MaxBufferedPresses = 4;
    bool HasBufferedPress() const { return !m_bufferedPresses.empty(); }

    // Theme index of a level: ((level - 1) / themeChangeNum) mod 6, truncating.
    static int ThemeIndexOf(int level, int themeChangeNum);

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Routine GameSuccessCo();
    Engine::Routine GameFailCo();
    void DragStep();
    void PressAt(glm::vec2 position);
    void ApplyBufferedPress();
    Engine::Ref<::RopeCollisionManager> CollisionManager() const;
    Engine::Camera* CameraForRays() const;
    void ResetAllLights() const;

    bool m_isPressed = false;
    bool m_lastHitCup = false;
    bool m_isDuplicate = false;
    float m_progress = 0.0f;
    int m_themeId = 0;
    glm::vec2 m_pointerPosition{0.0f};
    struct BufferedPress {
        glm::vec2 Position{0.0f};
        bool Released = false;  // the finger went up before the press was applied
    };
    std::vector<BufferedPress> m_bufferedPresses;  // oldest first
    std::string m_stageResourcePath;
    int m_replayLevel = 0;
    bool m_replayWon = false;
    std::string m_dailyPath;  // the daily's resource path while it is played
    std::string m_dailyDate;
    bool m_dailyWon = false;
    bool m_dailyRequested = false;
};
