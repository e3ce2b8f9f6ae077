#pragma once
// One run of the game on the headless core: the world, the local services,
// the game scene, and the commands a script (or a front end) gives it. The
// desktop window drives the same session and only adds a view.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSounds.h"
#include "app/LocalServices.h"
#include "app/Script.h"
#include "platform/Engine.h"
#include "puzzle/HintAdvisor.h"

class Stage;

namespace App {

class TraceRecorder;
class DailyMaker;

class GameSession {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* SceneResource = "Scenes/Game";
    // What the player sees while the daily stage is made (OpenTodaysDaily).
    static constexpr const char* PreparingResource = "UI/DailyPreparing";

    GameSession(const Options& opts, const Platform& where);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Installs services, loads the level table and the game scene. Returns
    // what went wrong (and the exit status to use), or nothing.
    struct StartError {
        std::string Message;
        int ExitStatus = ExitFailure;
    };
    std::optional<StartError> Start();

    // One frame of the given real time (the headless build always hands
    // FrameSeconds). A frame in which the hall's daily button was pressed ends with the
    // session preparing today's daily stage (see OpenTodaysDaily); while it prepares, each
    // frame does one piece of the making, and the frame that finishes it starts the game over
    // on the stage.
    void Step(double seconds = FrameSeconds);
    // Today's daily stage is being made: the world is the preparing screen's alone (no level,
    // no profile, no services), and the trace's state reads "Preparing".
    bool Preparing() const { return m_daily != nullptr; }
    const DailyMaker* DailyMaking() const { return m_daily.get(); }
    void RunFrames(int frames);

    // Runs one script command. Returns an empty text, or what went wrong
    // (the command did nothing).
    std::string Execute(const ScriptCommand& command);

    // The window's keys and focus, decided here so that a script reaches
    // them too ("key NAME", "focus lost|gained"); the window only forwards.
    //   Escape: closes the ad card (with a button sound), else the pause
    //           screen, else pauses a level being played.
    //   R:      resets the level, only while it is played with nothing over it.
    //   Focus lost: pauses a level being played, unless a card or the pause
    //           screen is already up. Regained: nothing; the pause waits for
    //           the player.
    // Keyboard play, for a game without a pointer (each key acts only while a level is played
    // with nothing over it, and only while its switch in the settings file is on):
    //   1..9:   taps rod 1..9 (stage order) and selects it, as a finger would tap it.
    //   Arrows: move the selection to the nearest rod on screen that way (the first arrow
    //           selects the rod of the lifted handle, or the first rod).
    //   Enter:  taps the selected rod.
    //   U, Ctrl+Z: the HUD's undo. H: the HUD's hint.
    //   L:      leaves the level for the hall with its level select open (its own switch).
    // The selected rod (outlined by the view) is forgotten when a new stage is built.
    // While the hall's level select is open: Page Up/Down (and, with keyboard play on, the
    // left and right arrows) turn its pages, Escape closes it.
    // A key whose play aid is switched off does nothing; a script's "key NAME" for it is refused.
    enum class Key {
        Escape,
        Reset,
        Undo,
        Hint,
        Levels,
        Left,
        Right,
        Up,
        Down,
        Enter,
        Rod1,
        Rod2,
        Rod3,
        Rod4,
        Rod5,
        Rod6,
        Rod7,
        Rod8,
        Rod9,
        PageUp,
        PageDown
    };
    // Script and window names: escape, r, u, ctrl+z, h, l, left, right, up, down, enter, 1..9,
    // pageup, pagedown.
    static std::optional<Key> KeyFromName(std::string_view name);
    void PressKey(Key key);
    // Why `key` does nothing because its play aid is switched off; empty while it is on.
    static std::string WhyKeyOff(Key key);
    // The rod the keys have selected on the stage on screen, or -1.
    int SelectedRod() const;
    // The selection as the view outlines it: -1 while a card, the pause screen or the result
    // covers the level (the keys do not act then); it shows again when the level is back.
    int ShownSelectedRod() const;
    // The hint arrow as the view draws it: nothing while a card, the pause screen or the result
    // covers the level, like the selection.
    const HintAdvisor::Hint* ShownHint() const;
    void SetFocus(bool focused);
    // The ad card's close button was hit: closes the card (true) if it may.
    bool CloseAdCard();
    bool AdCardShown() const;
    // A card, the pause screen or the result is over the level.
    bool LevelCovered() const;

    // The sounds of the frames since the last call, in order.
    std::vector<SoundCue> TakeSounds();
    bool QuitRequested() const { return m_quit; }

    // Where rod i of the live stage is on screen (pixels, origin bottom-left).
    std::optional<glm::vec2> RodScreenPoint(int rod) const;

    // The state part of a trace line, then the events since the last line.
    nlohmann::json TraceLine();
    // One line for a run without a trace.
    std::string Summary() const;

    Engine::World& World() { return *m_world; }
    LocalServices& Services() { return m_services; }
    const Platform& Where() const { return m_where; }

private:
    // Ends the world and everything installed for it (the destructor's work, also a restart's).
    void Teardown();
    // The hall's daily button: the game's world ends and today's daily stage is made a piece a
    // frame behind the preparing screen (the proof plays it in games of their own, which no
    // other game world may run beside); then the game starts over on it, or, when none can be
    // had, as it was, and its log says why. World() is a new world afterwards.
    void OpenTodaysDaily();
    // The preparing screen's frame: one piece of the making, and the start once it is done.
    void StepPreparing(double seconds);
    void ShowPreparing();
    std::string Pointer(int phase, glm::vec2 pos);
    void PlayKey(Key key);
    // The hint command: asks for a hint as the HUD button does; the next trace line shows it.
    std::string ShowHint();
    std::string Scrub(std::string text) const;
    void ScrubJson(nlohmann::json& j) const;

    Options m_opts;
    Platform m_where;
    std::unique_ptr<Engine::World> m_world;
    LocalServices m_services;
    std::unique_ptr<TraceRecorder> m_recorder;
    Engine::ObjectRef m_scene;
    GameSounds m_sounds;
    std::vector<SoundCue> m_heard;          // for the view, until TakeSounds
    std::vector<SoundCue> m_heardForTrace;  // for the next trace line
    int m_selected = -1;
    Engine::Ref<::Stage> m_selectedStage;  // the stage the selection belongs to
    nlohmann::json m_hint;                 // the last hint asked for, until a trace line takes it
    bool m_quit = false;
    bool m_started = false;
    std::unique_ptr<DailyMaker> m_daily;  // while today's daily stage is being made
    std::string m_dailyNote;              // the log line for the daily stage the next Start plays
    bool m_dailyFellBack = false;
};

}  // namespace App
