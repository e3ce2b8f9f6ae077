/*
 * Owns one run of the game: it builds a world with its services and screens, steps it frame by
 * frame, feeds it pointer, key and script input, and describes its state as JSON for the trace.
 * Start must succeed before Step, Execute or TraceLine is used, because they work on the world it
 * creates. Input is queued or passed to the screens first, and the next Step lets the world act on
 * it. When the player asks for the daily stage, Step tears the game down, runs a small preparing
 * world in its place, and calls Start again with the finished stage.
 */
#include "app/GameSession.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/AppComponents.h"
#include "app/DailyStage.h"
#include "app/TraceRecorder.h"
#include "framework/FrameworkComponents.h"
#include "framework/PlayAidSettings.h"
#include "platform/Device.h"
#include "platform/Preferences.h"
#include "platform/UI.h"
#include "platform/local/HouseAds.h"
#include "player/Game.h"
#include "player/LevelManager.h"
#include "player/User.h"
#include "puzzle/DeadlockWatch.h"
#include "puzzle/GamePlay.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"
#include "puzzle/StageTemplate.h"
#include "ui/GameScreen.h"
#include "ui/MainScreen.h"
#include "ui/PausedScreen.h"
#include "ui/ScreenComponents.h"
#include "ui/UIManager.h"
#include "ui/UIScene.h"
#include "ui/UIScreen.h"

namespace App {

namespace {
// With --seed the local clock starts at a moment made from the seed and runs
// with the world's real time, so everything the game seeds from the clock
// (the random generator, the A/B draw) follows the seed while time-based
// pacing still sees time pass.
void InstallSeededClock(Engine::World& world, uint32_t seed) {
    // The seed is split like a number with mixed digits: 12 months, then 28 days, 24 hours and 60
    // minutes, so the divisors are 12, 12*28 = 336 and 336*24 = 8064. Stopping at day 28 keeps the
    // date valid in February too. Seed 1000 gives month 1+4, day 1+27, hour 2 and minute 0: 28
    // May, 02:00.
    Engine::LocalTime base;
    base.Year = 2026;
    base.Month = 1 + static_cast<int>(seed % 12);
    base.Day = 1 + static_cast<int>((seed / 12) % 28);
    base.Hour = static_cast<int>((seed / 336) % 24);
    base.Minute = static_cast<int>((seed / 8064) % 60);
    base.Second = 0;
    base.Millisecond = static_cast<int>(seed % 1000);
    // The provider keeps the world's serial, not a pointer, because the clock can outlive the
    // world. When the lookup finds no world, elapsed time counts as zero and the clock reads the
    // base moment.
    const uint32_t serial = world.Serial();
    Engine::LocalClock::SetProvider([base, serial] {
        Engine::LocalTime t = base;
        Engine::World* w = Engine::WorldBySerial(serial);
        const double elapsed = w ? w->UnscaledTime() : 0.0;
        // Elapsed time is added as whole milliseconds and carried upwards unit by unit. A base of
        // 600 ms with 1.5 s elapsed makes 2100 ms, which leaves 100 ms and carries 2 seconds.
        const long long ms =
            static_cast<long long>(base.Millisecond) + static_cast<long long>(std::floor(elapsed * 1000.0));
        long long s = base.Second + ms / 1000;
        t.Millisecond = static_cast<int>(ms % 1000);
        long long m = base.Minute + s / 60;
        t.Second = static_cast<int>(s % 60);
        long long h = base.Hour + m / 60;
        t.Minute = static_cast<int>(m % 60);
        t.Hour = static_cast<int>(h % 24);
        t.Day = base.Day + static_cast<int>(h / 24);  // runs are far shorter than a month
        return t;
    });
}
const char* GameStateName(GameState s) {
    switch (s) {
        case GameState::Hall: return "Hall";
        case GameState::Gaming: return "Gaming";
        case GameState::Result: return "Result";
    }
    return "?";
}

// What the player sees of the UI: the screens shown (bottom to top), every
// text on screen, and whether the skip button is offered.
nlohmann::json UiSummary(Engine::World& world, const Engine::UISnapshot& ui) {
    nlohmann::json screens = nlohmann::json::array();
    for (auto& s : world.FindComponents<UIScreen>()) screens.push_back(s->Object().Name());
    nlohmann::json texts = nlohmann::json::array();
    // Empty or fully transparent items are left out, since the player cannot read them.
    for (const auto& item : ui.Items)
        if (!item.Text.empty() && item.Alpha > 0.0f) texts.push_back({{"name", item.Name}, {"text", item.Text}});
    bool skip = false;
    if (auto m = UIManager::Instance; m && m->GameScreen) skip = m->GameScreen->IsSkipShown();
    return {{"screens", screens}, {"texts", texts}, {"skip", skip}};
}
}  // namespace

GameSession::GameSession(const Options& opts, const Platform& where) : m_opts(opts), m_where(where) {}

GameSession::~GameSession() { Teardown(); }

// Takes down whatever Start or OpenTodaysDaily put up; it also runs from the destructor, so it has
// to cope with a session that never started or stopped halfway. The recorder was built on
// m_services and therefore goes before they are cleared. Afterwards there is no world, and
// m_started is left as it was: a caller that wants to start again has to set it to false.
void GameSession::Teardown() {
    m_daily.reset();
    m_recorder.reset();
    m_world.reset();
    m_services = {};
    // What the teardown stored is on the disk before anything else installs a store.
    Engine::Preferences::Flush();
    UninstallLocalServices();
    Engine::LocalClock::SetProvider(nullptr);
    GGame::Game::ResetForTests();
    // The test reads the option that Start used, so a restart must tear down first and clear or
    // replace DailyStageFile afterwards. In the other order this entry would not be reset and the
    // next game would inherit it.
    if (!m_opts.DailyStageFile.empty()) Knotwork::StageTemplate::SetMemoryStage(DailyStage::ResourcePath, {});
    m_selected = -1;
    m_selectedStage = {};
    m_hint = nullptr;
}

// Returns nothing on success, else a message with its exit status. After an error the parts
// already built stay up until Teardown, and a second call is refused until m_started is set back
// to false.
std::optional<GameSession::StartError> GameSession::Start() {
    if (m_started) return StartError{"the session has already started", ExitFailure};
    m_started = true;
    // Both values were left by StepPreparing for this one start. Exchanging them empties the
    // members, so a later restart does not report an old daily stage again.
    std::string dailyNote = std::exchange(m_dailyNote, {});
    bool dailyFellBack = std::exchange(m_dailyFellBack, false);
    // A filled DailyStageFile means the stage has already been made, as it has when StepPreparing
    // calls Start. Then this whole block is skipped and nothing is prepared twice.
    if (m_opts.Daily && m_opts.DailyStageFile.empty()) {
        // Made (or read from the data folder) before the game's world exists: the proof plays
        // the stage in games of its own.
        if (!PlayAidSettings::Current().Daily)
            return StartError{"--daily: the daily stage is switched off (playAids.daily in the settings file)",
                              ExitUsage};
        std::string why;
        const auto date = DailyDate::Parse(*m_opts.Daily, why);
        if (!date) return StartError{"--daily: " + why, ExitUsage};
        const DailyStage::Outcome daily = DailyStage::Prepare(*date, m_where.DataDir);
        if (!daily.Ok()) return StartError{"--daily: " + daily.Error, ExitFailure};
        m_opts.DailyStageFile = daily.FileText;
        dailyNote = daily.Note;
        dailyFellBack = daily.Fallback;
    }
    m_world = std::make_unique<Engine::World>();
    // The world has to exist first, since the clock follows its serial and its time. The clock
    // comes before the services and the scene, so whatever they read from it while being set up
    // already follows the seed.
    if (m_opts.Seed) InstallSeededClock(*m_world, *m_opts.Seed);
    InstallEndOfFrameSave(*m_world);

    Engine::RegisterEngineComponents();
    Engine::RegisterUIComponents();
    RegisterFrameworkComponents();
    RegisterPuzzleComponents();
    RegisterScreenComponents();
    RegisterAppComponents();

    m_services = InstallLocalServices(*m_world, m_where.DataDir, m_opts.Remote);
    m_recorder = std::make_unique<TraceRecorder>(m_services);

    // The game cannot start without its level table; the controller loads
    // it again at its creation, this first read only tells what is wrong.
    if (auto err = GGame::Game::LevelManager().Init()) return StartError{err->Describe(), LevelTableError::ExitStatus};
    if (m_opts.Level) {
        // --level plays that level this run and from then on, like a profile
        // that reached it.
        GGame::Game::User().Init();
        GGame::Game::User().SetLevelNum(*m_opts.Level);
    }

    auto scene = Engine::Templates::Instantiate(*m_world, SceneResource);
    if (!scene) return StartError{"cannot load the game scene: " + scene.Error, ExitFailure};
    m_scene = scene.Root;
    // The environment the scene starts with serves as the first theme.
    auto env = Engine::Templates::Instantiate(*m_world, "Theme/Scene_1");
    // A missing theme costs only the surroundings: the start goes on with a warning and Env is not
    // set here. A missing scene or missing screens, in contrast, end the start with an error.
    if (!env) Engine::Log::Warning("the first theme could not be loaded: " + env.Error);
    if (GamePlay::Instance && env) GamePlay::Instance->Env = env.Root;
    if (m_opts.Daily && !m_opts.DailyStageFile.empty() && GamePlay::Instance) {
        // The stage text is registered under ResourcePath before StartWithDaily is given that same
        // path, so the path already leads to today's stage when the game is told to play it.
        Knotwork::StageTemplate::SetMemoryStage(DailyStage::ResourcePath, m_opts.DailyStageFile);
        GamePlay::Instance->StartWithDaily(DailyStage::ResourcePath, *m_opts.Daily);
        if (dailyFellBack)
            Engine::Log::Warning("Daily stage: " + dailyNote);
        else if (!dailyNote.empty())
            Engine::Log::Info("Daily stage: " + dailyNote);
    }
    if (!UIScene::Build(*m_world)) return StartError{"cannot build the game's screens (see the log)", ExitFailure};
    return std::nullopt;
}

// Advances whichever world is up by one frame. While a daily stage is being made the frame goes to
// StepPreparing. When the game has just asked for one, the world is replaced and the function
// returns at once, because the sound and ad code below would otherwise look at a world that has
// only just been put up.
void GameSession::Step(double seconds) {
    if (m_daily) {
        StepPreparing(seconds);
        return;
    }
    m_world->Step(seconds);
    if (GamePlay* gp = GamePlay::Instance.Get(); gp && gp->TakeDailyRequest()) {
        OpenTodaysDaily();
        return;
    }
    // Marks where this frame's cues begin, as m_heard may still hold cues that no view has taken.
    // With 10 waiting and 2 new ones, only the last 2 are copied to the trace list.
    const size_t before = m_heard.size();
    const Local::HouseAdView ad = m_services.HouseAds ? m_services.HouseAds->View() : Local::HouseAdView{};
    m_sounds.Hear(*m_world, ad, m_heard);
    if (m_opts.Trace)
        m_heardForTrace.insert(m_heardForTrace.end(), m_heard.begin() + static_cast<std::ptrdiff_t>(before),
                               m_heard.end());
    // A run without a view never takes them: keep no more than a few frames' worth.
    if (m_heard.size() > 256) m_heard.erase(m_heard.begin(), m_heard.end() - 64);
}

// Swaps the running game for the preparing screen. Step calls it after the world's own step has
// returned, so no component of the old world is still running when that world is destroyed.
void GameSession::OpenTodaysDaily() {
    // Today as the game's clock has it (a seeded run's clock follows its seed).
    const Engine::LocalTime now = Engine::LocalClock::Now();
    DailyDate today;
    today.Year = now.Year;
    today.Month = now.Month;
    today.Day = now.Day;
    std::string why;
    // The date goes through the same parser as --daily, and it does so before Teardown: if the
    // clock gives an impossible date, the player's game is still up and simply carries on.
    if (!DailyDate::Parse(today.Text(), why)) {
        Engine::Log::Error("Daily stage: the clock's date is not a date: " + why);
        return;
    }
    Teardown();
    m_opts.Level.reset();  // --level set the profile once; the new world reads the stored level
    m_opts.Daily = today.Text();
    m_opts.DailyStageFile.clear();
    m_started = false;
    // The proof's games install their own world, services and profile while they play, so
    // nothing of the player's game may stay up meanwhile: the preparing screen is a world of
    // its own with nothing but its canvas.
    m_world = std::make_unique<Engine::World>();
    Engine::RegisterEngineComponents();
    Engine::RegisterUIComponents();
    // Without its screen the preparation still runs: ShowPreparing finds no nodes to fill and
    // leaves it at that, so a warning is enough.
    if (auto screen = Engine::Templates::Instantiate(*m_world, PreparingResource); !screen)
        Engine::Log::Warning("the daily stage's preparing screen could not be loaded: " + screen.Error);
    m_daily = std::make_unique<DailyMaker>(today, m_where.DataDir);
    Engine::Log::Info("Daily stage: preparing " + today.Text());
    ShowPreparing();
}

void GameSession::ShowPreparing() {
    if (!m_daily || !m_world) return;
    auto set = [&](const char* name, const std::string& text) {
        if (Engine::ObjectRef o = m_world->Find(name))
            if (auto t = o->GetComponent<Engine::UIText>()) t->Text = text;
    };
    set("PreparingDate", "DAILY " + m_daily->Date().Text());
    std::string progress = m_daily->ProgressText();
    // Only the first letter is raised, so "making" becomes "Making". The cast to unsigned char is
    // needed because toupper is undefined for negative values, which a plain char can hold.
    if (!progress.empty()) progress[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(progress[0])));
    set("PreparingProgress", progress);
}

// One frame of the preparing screen. When the maker is done, the preparing world goes and the real
// game starts with the finished stage. If the making or that start fails, the daily options are
// cleared and the ordinary game starts instead.
void GameSession::StepPreparing(double seconds) {
    m_world->Step(seconds);
    // One piece a frame: the screen is drawn again between pieces, and a script's frames count
    // the same pieces on every machine.
    if (!m_daily->Step()) {
        ShowPreparing();
        return;
    }
    // The result is copied out before Teardown, which destroys m_daily.
    const DailyStage::Outcome daily = m_daily->Result();
    Teardown();
    m_started = false;
    if (daily.Ok()) {
        m_opts.DailyStageFile = daily.FileText;
        m_dailyNote = daily.Note;
        m_dailyFellBack = daily.Fallback;
        if (auto err = Start()) {
            Engine::Log::Error("Daily stage: " + err->Message);
        } else {
            return;
        }
        // The failed start may have left a world and services behind, so they are taken down
        // before the next attempt. DailyStageFile is still set at this point, which lets Teardown
        // reset the registered stage as well.
        Teardown();
        m_started = false;
    } else {
        Engine::Log::Error("Daily stage: " + daily.Error);
    }
    // Nothing to play today: back to the game as it was, with the reason on its log.
    m_opts.Daily.reset();
    m_opts.DailyStageFile.clear();
    // If the ordinary game does not start either, there is nothing left to play: the reason goes
    // to stderr and m_quit stops RunFrames.
    if (auto again = Start()) {
        std::fprintf(stderr, "knotwork: %s\n", again->Message.c_str());
        m_quit = true;
    }
}

// The swap hands over the waiting cues and leaves the list empty, so each cue is given out once.
// The trace keeps a list of its own, so taking sounds for playback does not remove them from the
// trace.
std::vector<SoundCue> GameSession::TakeSounds() {
    std::vector<SoundCue> out;
    out.swap(m_heard);
    return out;
}

bool GameSession::AdCardShown() const {
    return m_services.HouseAds && m_services.HouseAds->View().Card != Local::HouseAdCard::None;
}

// True only if a card was up and it agreed to close. The click is added to both lists by hand,
// because Step copies to the trace only what was heard after its own mark, and this cue usually
// arrives between frames.
bool GameSession::CloseAdCard() {
    if (!AdCardShown() || !m_services.HouseAds->Close()) return false;
    m_heard.push_back(SoundCue::Button);
    if (m_opts.Trace) m_heardForTrace.push_back(SoundCue::Button);
    return true;
}

namespace {
bool Playing() { return GamePlay::Instance && GamePlay::Instance->GameState == GameState::Gaming; }
}  // namespace

// An empty answer means the key works; otherwise it is the text saying which setting switched it
// off. Escape and Reset cannot be switched off. Left and Right count as keyboard play even in the
// level select, so with that setting off only PageUp and PageDown turn its pages.
std::string GameSession::WhyKeyOff(Key key) {
    const PlayAidSettings& aids = PlayAidSettings::Current();
    switch (key) {
        case Key::Escape:
        case Key::Reset: return {};
        case Key::Undo: return aids.Undo ? std::string() : PlayAidSettings::SwitchedOff("undo");
        case Key::Hint: return aids.Hint ? std::string() : PlayAidSettings::SwitchedOff("hint");
        case Key::Levels:
        case Key::PageUp:
        case Key::PageDown: return aids.LevelSelect ? std::string() : PlayAidSettings::SwitchedOff("levelSelect");
        default: return aids.Keyboard ? std::string() : PlayAidSettings::SwitchedOff("keyboard");
    }
}

// Sends a key to whatever is on top: the open level select first, then an ad card, then the paused
// screen, and last the level. A key that is switched off is dropped without a message; Execute
// asks WhyKeyOff beforehand to report it.
void GameSession::PressKey(Key key) {
    UIManager* ui = UIManager::Instance.Get();
    if (!WhyKeyOff(key).empty()) return;
    // The hall's level select, while open, has the keys that turn its pages.
    if (MainScreen* hall = ui ? ui->MainScreen.Get() : nullptr;
        hall && hall->Object().ActiveInHierarchy() && hall->LevelsOpen() && !AdCardShown()) {
        if (key == Key::Escape) hall->CloseLevels();
        if (key == Key::PageUp || key == Key::Left) hall->PreviousPage();
        if (key == Key::PageDown || key == Key::Right) hall->NextPage();
        // Keys that mean nothing to the level select end here too, so they cannot reach the board
        // behind it.
        return;
    }
    switch (key) {
        case Key::Escape:
            // Each press of Escape deals with one layer. With an ad card over the paused screen,
            // the first press closes the card and the next one goes to the paused screen.
            if (AdCardShown()) {
                CloseAdCard();
            } else if (auto ps = PausedScreen::Instance()) {
                ps->OnPointerClick({});
            } else if (Playing() && ui) {
                ui->ShowPausedScreen();
            }
            return;
        case Key::Reset:
            if (AdCardShown() || PausedScreen::Instance() || !Playing()) return;
            // The same as the HUD's reset button, so the game counts it as one.
            if (ui && ui->GameScreen)
                ui->GameScreen->OnClickReset();
            else if (GamePlay::Instance)
                GamePlay::Instance->Restart();
            return;
        default:
            // Everything else needs an uncovered level in play. This includes Levels, which opens
            // the level select from a running level and does nothing in the hall.
            if (AdCardShown() || PausedScreen::Instance() || !Playing()) return;
            PlayKey(key);
            return;
    }
}

// Names must match exactly, in lower case. Undo answers to two names, and the digits 1 to 9 stand
// for the rods counted from one.
std::optional<GameSession::Key> GameSession::KeyFromName(std::string_view name) {
    static const std::pair<std::string_view, Key> names[] = {
        {"escape", Key::Escape}, {"r", Key::Reset},          {"u", Key::Undo},      {"ctrl+z", Key::Undo},
        {"h", Key::Hint},        {"l", Key::Levels},         {"left", Key::Left},   {"right", Key::Right},
        {"up", Key::Up},         {"down", Key::Down},        {"enter", Key::Enter}, {"1", Key::Rod1},
        {"2", Key::Rod2},        {"3", Key::Rod3},           {"4", Key::Rod4},      {"5", Key::Rod5},
        {"6", Key::Rod6},        {"7", Key::Rod7},           {"8", Key::Rod8},      {"9", Key::Rod9},
        {"pageup", Key::PageUp}, {"pagedown", Key::PageDown}};
    for (const auto& [n, k] : names)
        if (n == name) return k;
    return std::nullopt;
}

// The selection is remembered together with its stage. Once another stage is in play the two no
// longer match and the answer is -1, so an old index is never applied to new rods.
int GameSession::SelectedRod() const {
    const GamePlay* gp = GamePlay::Instance.Get();
    return gp && gp->Stage && gp->Stage == m_selectedStage ? m_selected : -1;
}

bool GameSession::LevelCovered() const { return AdCardShown() || PausedScreen::Instance() || !Playing(); }

// While something covers the level the selection is merely not shown. It is kept, and it shows
// again when the cover goes if the stage is still the same.
int GameSession::ShownSelectedRod() const { return LevelCovered() ? -1 : SelectedRod(); }

// The pointer leads to the advisor's own hint, not to a copy, so it should be read straight away
// and not kept across steps.
const HintAdvisor::Hint* GameSession::ShownHint() const {
    const HintAdvisor* hints = HintAdvisor::Instance.Get();
    if (!hints || !hints->Shown() || LevelCovered()) return nullptr;
    return &*hints->Shown();
}

// Handles the keys meant for a level in play; PressKey has already checked that nothing covers it.
// Undo and Hint go through the HUD's own click handlers, so a key and a button press take the same
// path.
void GameSession::PlayKey(Key key) {
    const PlayAidSettings& aids = PlayAidSettings::Current();
    UIManager* ui = UIManager::Instance.Get();
    GameScreen* hud = ui ? ui->GameScreen.Get() : nullptr;
    if (key == Key::Undo) {
        if (hud) hud->OnClickUndo();
        return;
    }
    if (key == Key::Hint) {
        if (hud) hud->OnClickHint();
        return;
    }
    if (key == Key::Levels) {
        if (!aids.LevelSelect || !ui) return;
        ui->ShowHallUI();
        if (ui->MainScreen) ui->MainScreen->OpenLevels();
        return;
    }
    if (key == Key::PageUp || key == Key::PageDown) return;  // the level select's, not the board's
    if (!aids.Keyboard) return;
    GamePlay* gp = GamePlay::Instance.Get();
    if (!gp || !gp->Stage) return;
    const int rods = static_cast<int>(gp->Stage->Rods.size());
    int selected = SelectedRod();
    // Keyboard play taps the rod as a finger would: press and release are queued at one point and
    // the world handles them when it is next stepped. A rod without a screen point is left alone.
    auto tap = [&](int rod) {
        if (auto p = RodScreenPoint(rod)) {
            Pointer(0, *p);
            Pointer(2, *p);
        }
    };
    auto select = [&](int rod) {
        m_selected = rod;
        m_selectedStage = gp->Stage;
    };
    // The arithmetic relies on Rod1 to Rod9 following one another in the enum. Key 3 gives index
    // 2; on a stage with four rods, key 5 gives index 4 and is ignored.
    if (key >= Key::Rod1 && key <= Key::Rod9) {
        const int rod = static_cast<int>(key) - static_cast<int>(Key::Rod1);
        if (rod >= rods) return;
        select(rod);
        tap(rod);
        return;
    }
    if (key == Key::Enter) {
        // With nothing selected, Enter only puts the selection on the first rod, and a second
        // Enter taps it.
        if (selected < 0)
            select(0);
        else
            tap(selected);
        return;
    }
    // An arrow: from the selection (or the lifted handle's rod, or nothing), the rod on screen
    // that lies most nearly that way, nearer ones first; the selection stays at the edge.
    if (selected < 0) {
        // The first arrow press only makes the selection visible and does not move it. It starts
        // at the rod of the lifted handle, or at the first rod when none is lifted.
        int start = 0;
        if (const RopeHandle* h = gp->CurrentRopeHandle.Get())
            for (int i = 0; i < rods; ++i)
                if (gp->Stage->Rods[static_cast<size_t>(i)] == h->Rod) start = i;
        select(start);
        return;
    }
    // Up is positive y, matching the screen points that RodScreenPoint returns.
    const glm::vec2 dir = key == Key::Left    ? glm::vec2(-1, 0)
                          : key == Key::Right ? glm::vec2(1, 0)
                          : key == Key::Up    ? glm::vec2(0, 1)
                                              : glm::vec2(0, -1);
    const auto from = RodScreenPoint(selected);
    if (!from) return;
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < rods; ++i) {
        const auto p = RodScreenPoint(i);
        if (i == selected || !p) continue;
        const glm::vec2 d = *p - *from;
        const float along = glm::dot(d, dir);
        // Rods behind, level with, or less than about one screen unit ahead in this direction do
        // not count as lying that way.
        if (along <= 1.0f) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Distance to the side costs twice as much as distance ahead. Going right, a rod at (100,
        // 60) from here scores 100 + 2*60 = 220 and one at (180, 0) scores 180, so the straight
        // one wins although it is farther away. On a tie the lower index stays.
        const float score = along + 2.0f * across;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best >= 0) select(best);
}

// Losing focus pauses a level that is being played uncovered. Gaining it does nothing, so the game
// stays paused until the player resumes.
void GameSession::SetFocus(bool focused) {
    if (focused) return;
    if (Playing() && !PausedScreen::Instance() && !AdCardShown())
        if (UIManager* ui = UIManager::Instance.Get()) ui->ShowPausedScreen();
}

void GameSession::RunFrames(int frames) {
    for (int i = 0; i < frames && !m_quit; ++i) Step();
}

// Gives the point in the same screen coordinates that Pointer takes. There is no point without a
// stage, a main camera or a rod at that index, so callers must check the result before using it.
std::optional<glm::vec2> GameSession::RodScreenPoint(int rod) const {
    auto gp = GamePlay::Instance;
    if (!gp || !gp->Stage) return std::nullopt;
    const auto& rods = gp->Stage->Rods;
    if (rod < 0 || rod >= static_cast<int>(rods.size()) || !rods[static_cast<size_t>(rod)]) return std::nullopt;
    auto cam = Engine::Camera::Main();
    if (!cam) return std::nullopt;
    const Knotwork::Rod& r = *rods[static_cast<size_t>(rod)];
    // Aim a little below the top: the pick collider covers the rod's upper
    // part, and the top point is where the handles stack.
    glm::vec3 p = r.GetTransform().Position();
    if (r.TopPos) p = r.TopPos->GetTransform().Position();
    const glm::vec3 s = cam->WorldToScreenPoint(p);
    return glm::vec2(s.x, s.y);
}

// Phase 0 presses, 1 moves and any other value releases. The event is only queued here; nothing in
// the game changes until the world is stepped. The returned text is always empty.
std::string GameSession::Pointer(int phase, glm::vec2 pos) {
    switch (phase) {
        case 0: Engine::EventSystem::QueuePress(*m_world, pos); break;
        case 1: Engine::EventSystem::QueueMove(*m_world, pos); break;
        default: Engine::EventSystem::QueueRelease(*m_world, pos); break;
    }
    return {};
}

// The answer, or the reason there is none, waits in m_hint for the next trace line. Having no hint
// is not a script error, so the result is empty either way. If the advisor is missing, the reason
// is not empty, and so the null pointer is never followed.
std::string GameSession::ShowHint() {
    HintAdvisor* hints = HintAdvisor::Instance.Get();
    const std::string why = hints ? hints->ShowHint() : "the scene gives no hints";
    if (why.empty() && hints->Shown())
        m_hint = {{"move", hints->Shown()->Text()}, {"movesLeft", hints->Shown()->MovesLeft}};
    else
        m_hint = {{"move", nullptr}, {"why", why}};
    Step();
    return {};
}

// Carries out one script command; an empty string means it worked, anything else says what is
// wrong with the line. Most commands that touch the game end with a Step, so their effect is there
// for the next command. Remote, Ad and Dump do not advance time.
std::string GameSession::Execute(const ScriptCommand& c) {
    switch (c.Op) {
        case ScriptOp::Frames: RunFrames(static_cast<int>(c.A)); return {};
        // A part of a frame counts as a whole one, so 2.3 frames become 3. The small subtraction
        // absorbs rounding in the division: a result a hair above 6 still gives 6 frames, not 7.
        case ScriptOp::Seconds: RunFrames(static_cast<int>(std::ceil(c.A / FrameSeconds - 1e-9))); return {};
        case ScriptOp::Press:
        case ScriptOp::Move:
        case ScriptOp::Release: {
            const int phase = c.Op == ScriptOp::Press ? 0 : c.Op == ScriptOp::Move ? 1 : 2;
            Pointer(phase, {static_cast<float>(c.A), static_cast<float>(c.B)});
            Step();
            return {};
        }
        case ScriptOp::PressRod:
        case ScriptOp::MoveRod:
        case ScriptOp::ReleaseRod:
        case ScriptOp::TapRod: {
            auto p = RodScreenPoint(static_cast<int>(c.A));
            if (!p) return "there is no rod " + std::to_string(static_cast<int>(c.A)) + " on this stage";
            if (c.Op == ScriptOp::TapRod) {
                Pointer(0, *p);
                Pointer(2, *p);
            } else {
                Pointer(c.Op == ScriptOp::PressRod ? 0 : c.Op == ScriptOp::MoveRod ? 1 : 2, *p);
            }
            Step();
            return {};
        }
        case ScriptOp::Click: {
            for (auto& b : m_world->FindComponents<Engine::UIButton>()) {
                if (b->Object().Name() != c.Text1) continue;
                b->Click();
                Step();
                // Returning at once matters: Step may replace the whole world when the click asked
                // for the daily stage, and the loop must not go on through the old world's
                // components.
                return {};
            }
            // Screens that react to a tap anywhere have no button: tap the
            // middle of the named node, as a finger would.
            for (auto& n : m_world->FindComponents<Engine::UINode>()) {
                if (n->Object().Name() != c.Text1) continue;
                const auto r = n->ScreenRect();
                const glm::vec2 mid{r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f};
                Pointer(0, mid);
                Pointer(2, mid);
                Step();
                return {};
            }
            return "nothing named '" + c.Text1 + "' is shown to click";
        }
        case ScriptOp::Key:
            if (auto k = KeyFromName(c.Text1)) {
                // A script is told when its key is switched off, whereas PressKey would ignore it
                // and the script would go on as if it had been pressed.
                if (std::string why = WhyKeyOff(*k); !why.empty()) return "key " + c.Text1 + ": " + why;
                PressKey(*k);
            }
            Step();
            return {};
        case ScriptOp::Focus:
            SetFocus(c.Text1 == "gained");
            Step();
            return {};
        case ScriptOp::Remote: return m_services.SetRemote(c.Text1, c.Text2);
        case ScriptOp::Ad: return m_services.DeliverAdEvent(c.Text1, c.Text2);
        case ScriptOp::Undo: {
            if (!PlayAidSettings::Current().Undo) return PlayAidSettings::SwitchedOff("undo");
            // Like the HUD button: an undo with nothing to take back does nothing, and says why.
            MoveHistory* history = MoveHistory::Instance.Get();
            const std::string why = history ? history->Undo() : "the scene keeps no move history";
            if (!why.empty()) Engine::Log::Info("Undo: " + why);
            Step();
            return {};
        }
        case ScriptOp::Hint:
            if (!PlayAidSettings::Current().Hint) return PlayAidSettings::SwitchedOff("hint");
            return ShowHint();
        case ScriptOp::Replay: {
            // A replay is what a tap on the level select's grid starts.
            if (!PlayAidSettings::Current().LevelSelect) return PlayAidSettings::SwitchedOff("levelSelect");
            GamePlay* gp = GamePlay::Instance.Get();
            const std::string why = gp ? gp->Replay(static_cast<int>(c.A)) : "no level is being played";
            // A refused replay is returned as an error and takes no frame, unlike an undo with
            // nothing to take back, which is logged and still steps.
            if (why.empty()) Step();
            return why;
        }
        case ScriptOp::Dump: return {};
        case ScriptOp::Quit: m_quit = true; return {};
    }
    return {};
}

std::string GameSession::Scrub(std::string text) const {
    // Paths differ from one machine (and temporary folder) to the next; the
    // trace names them by role so two runs compare byte for byte.
    auto replaceAll = [&text](const std::string& from, const std::string& to) {
        // An empty path would be found at every position and the loop would never end. The search
        // goes on behind the inserted name, so replaced text is not looked at again. With a data
        // folder /tmp/a, "/tmp/a/save" becomes "$DATA/save".
        if (from.empty()) return;
        for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
            text.replace(pos, from.size(), to);
    };
    replaceAll(m_where.DataDir.string(), "$DATA");
    replaceAll(m_where.ResourcesRoot.string(), "$RESOURCES");
    return text;
}

// Walks down through arrays and objects and rewrites every string value in place; object keys stay
// as they are.
void GameSession::ScrubJson(nlohmann::json& j) const {
    if (j.is_string()) {
        j = Scrub(j.get<std::string>());
    } else if (j.is_array() || j.is_object()) {
        for (auto& v : j) ScrubJson(v);
    }
}

// Describes the current frame as one JSON object. It also empties what it reports once: the heard
// cues, the pending hint and the recorder's events. It should therefore be called once for each
// line written, as a second call would find them gone.
nlohmann::json GameSession::TraceLine() {
    nlohmann::json line;
    const auto& t = m_world->Time();
    line["frame"] = t.FrameCount;
    // Rounding to a millionth of a second keeps the tiny errors of added-up frame times out of the
    // trace.
    line["time"] = std::round(t.UnscaledTime * 1e6) / 1e6;
    // This has to return early: Teardown has removed the recorder used further down, and the
    // player's profile is not up during the preparation.
    if (m_daily) {
        // No level and no profile while the daily stage is made: what the screen says.
        line["state"] = "Preparing";
        line["daily"] = {{"date", m_daily->Date().Text()},
                         {"candidate", m_daily->Candidate()},
                         {"pieces", m_daily->Pieces()},
                         {"progress", m_daily->ProgressText()}};
        line["ui"] = UiSummary(*m_world, Engine::UI::Snapshot(*m_world));
        line["sounds"] = nlohmann::json::array();
        m_heardForTrace.clear();
        return line;
    }
    User& user = GGame::Game::User();
    line["profileLevel"] = user.LevelNum();
    line["score"] = user.Score.Value();
    line["bestScore"] = user.BestScore.Value();
    auto gp = GamePlay::Instance;
    if (gp) {
        line["state"] = GameStateName(gp->GameState);
        line["level"] = gp->CurrentLevel;
        line["stage"] = gp->StageResourcePath();
        line["timeScale"] = t.TimeScale;
        nlohmann::json rods = nlohmann::json::array();
        nlohmann::json ropes = nlohmann::json::array();
        if (gp->Stage) {
            for (const auto& rod : gp->Stage->Rods) {
                if (!rod) continue;
                nlohmann::json handles = nlohmann::json::array();
                // A handle that is missing or has no rope is written as 0, so the array keeps one
                // entry for each handle on the rod.
                for (const auto& h : rod->Handles()) handles.push_back(h && h->Rope ? h->Rope->RopeIndex : 0);
                rods.push_back({{"handles", handles}, {"highlight", rod->IsHighlighted()}});
            }
            auto cm = gp->RopeCollisionManager;
            for (const auto& rope : gp->Stage->Ropes) {
                if (!rope) continue;
                ropes.push_back({{"index", rope->RopeIndex},
                                 {"color", Knotwork::RopeColorName(rope->RopeColor)},
                                 {"matched", rope->IsMatched},
                                 {"active", rope->Object().ActiveInHierarchy()},
                                 {"colliding", cm ? cm->CheckColliding(rope) : false},
                                 {"stretched", rope->IsMovedToMaxLength()}});
            }
        }
        line["rods"] = rods;
        line["ropes"] = ropes;
        // Pairs that wait on each other, and where they cross (drawn as a pulsing ring).
        nlohmann::json holds = nlohmann::json::array();
        if (auto watch = m_world->FindComponent<DeadlockWatch>())
            for (const auto& h : watch->Holds())
                holds.push_back({{"ropes", {h.RopeA, h.RopeB}},
                                 {"rods", {h.RodA, h.RodB}},
                                 {"at",
                                  {std::round(h.At.x * 1e3) / 1e3, std::round(h.At.y * 1e3) / 1e3,
                                   std::round(h.At.z * 1e3) / 1e3}}});
        line["held"] = holds;
        if (auto h = gp->CurrentRopeHandle; h && h->Rope)
            line["lifted"] = {{"rope", h->Rope->RopeIndex}, {"up", h->IsUp}, {"moving", h->IsMoving()}};
        else
            line["lifted"] = nullptr;
    }
    const Engine::UISnapshot ui = Engine::UI::Snapshot(*m_world);
    line["ui"] = UiSummary(*m_world, ui);
    nlohmann::json sounds = nlohmann::json::array();
    for (SoundCue cue : m_heardForTrace) sounds.push_back(SoundCueName(cue));
    m_heardForTrace.clear();
    line["sounds"] = sounds;
    // The key is left out when nothing is selected. It uses SelectedRod and not ShownSelectedRod,
    // so the trace keeps the selection even while a screen covers the level.
    if (const int selected = SelectedRod(); selected >= 0) line["selectedRod"] = selected;
    if (!m_hint.is_null()) {
        line["hint"] = m_hint;
        m_hint = nullptr;
    }
    nlohmann::json events = m_recorder->TakeEvents();
    // Recorder events are merged last, each under its own key, and would replace an entry of the
    // same name. Scrubbing follows the merge so that paths inside events are renamed too.
    for (auto it = events.begin(); it != events.end(); ++it) line[it.key()] = it.value();
    ScrubJson(line);
    return line;
}

std::string GameSession::Summary() const {
    auto gp = GamePlay::Instance;
    std::string s = "frames " + std::to_string(m_world->FrameCount());
    // Stops before the game state and the profile are read, since neither belongs to the preparing
    // world.
    if (m_daily) return s + ", preparing the daily stage of " + m_daily->Date().Text();
    if (gp) {
        s += ", state " + std::string(GameStateName(gp->GameState)) + ", level " + std::to_string(gp->CurrentLevel);
        // Null entries count neither as matched nor towards the total, so 3 matched ropes among 5
        // present ones read "3/5".
        int matched = 0, total = 0;
        if (gp->Stage)
            for (const auto& r : gp->Stage->Ropes)
                if (r) {
                    ++total;
                    matched += r->IsMatched ? 1 : 0;
                }
        s += ", ropes matched " + std::to_string(matched) + "/" + std::to_string(total);
    }
    s += ", profile level " + std::to_string(GGame::Game::User().LevelNum());
    return s;
}

}  // namespace App
