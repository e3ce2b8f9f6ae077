#pragma once
// The play script: text, one command a line, "#" starts a comment.
//   frames N            run N frames
//   seconds S           run frames for S seconds of real time
//   press X Y           pointer down at screen pixel (X, Y), origin bottom-left
//   move X Y            pointer moves (while pressed)
//   release X Y         pointer up
//   press-rod I         press on rod I's screen point (rods in stage order, 0-based)
//   move-rod I          move the pointer to rod I's screen point
//   release-rod I       release on rod I's screen point
//   tap-rod I           press and release on rod I's screen point in one frame
//   click NAME          click the UI button named NAME
//   remote KEY VALUE    set a remote configuration value
//   ad NETWORK EVENT    deliver an ad SDK event to the stand-in
//   key NAME            a key of the window: escape (close the ad card, else the pause
//                       screen, else pause) or r (reset the level, only while playing)
//                       Keyboard play: 1..9 (tap that rod), left, right, up, down
//                       (select a rod), enter (tap the selected rod), u or ctrl+z
//                       (undo), h (hint), l (the hall with its level select open);
//                       in the open level select: pageup, pagedown (and left, right)
//                       turn its pages, escape closes it. A key whose play aid is
//                       switched off in the settings file is refused, and so are
//                       undo, hint and replay.
//   focus lost|gained   the window loses or regains focus (losing it pauses a level)
//   undo                take the last move back (the HUD's undo)
//   hint                ask for a hint (the HUD's hint); the next trace line shows it
//   replay N            play level N again (1 up to the stored level); its win leaves
//                       the stored level where it is
//   dump                write a trace line now
//   quit                end the run
// A line that is not one of these stops the run with its line number (exit
// status 2): a script file is checked whole before anything is played, a
// script on stdin when its bad line is reached. Either way the script is read
// a line at a time, so its length costs no memory.
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

enum class ScriptOp {
    Frames,
    Seconds,
    Press,
    Move,
    Release,
    PressRod,
    MoveRod,
    ReleaseRod,
    TapRod,
    Click,
    Remote,
    Ad,
    Key,
    Focus,
    Undo,
    Hint,
    Replay,
    Dump,
    Quit
};

const char* ScriptOpName(ScriptOp op);

struct ScriptCommand {
    ScriptOp Op = ScriptOp::Frames;
    int Line = 0;
    double A = 0, B = 0;       // numbers: count, seconds, x/y, rod index
    std::string Text1, Text2;  // names: button, key/value, network/event, key, lost/gained
};

struct ScriptParseResult {
    std::vector<ScriptCommand> Commands;
    std::string Error;  // "script:LINE: what"; empty on success
    bool Ok() const { return Error.empty(); }
};

// The longest line a script may have; a longer one is a bad line, so one
// endless line cannot take the memory either.
inline constexpr size_t MaxScriptLine = 4096;

// Reads commands from a stream one line at a time.
class ScriptReader {
public:
    ScriptReader(std::istream& in, std::string name);
    // The next command; nothing at the end of the text or at a bad line, when
    // Error() says "name:LINE: what".
    std::optional<ScriptCommand> Next();
    const std::string& Error() const { return m_error; }

private:
    bool ReadLine(std::string& line, bool& tooLong);

    std::istream& m_in;
    std::string m_name;
    std::string m_error;
    int m_line = 0;
    bool m_done = false;
};

// The whole of a text at once; on a bad line no commands.
ScriptParseResult ParseScript(std::string_view text, const std::string& name = "script");

}  // namespace App
