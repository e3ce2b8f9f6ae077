/*
 * Turns script text into commands, one line at a time. ScriptReader pulls a line from the stream,
 * counts it and passes it to ParseLine, which yields a command, a blank to skip or a complaint.
 * The first complaint ends the reader for good and is kept with its name and line number.
 * ParseScript runs the same reader over a string, so both ways accept the same language.
 */
#include "app/Script.h"

#include "app/GameSession.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/NumberText.h"

namespace App {

// These are the same words ParseLine accepts, so a new command needs its name in both places. The
// question mark is reached only by a value outside the enum.
const char* ScriptOpName(ScriptOp op) {
    switch (op) {
        case ScriptOp::Frames: return "frames";
        case ScriptOp::Seconds: return "seconds";
        case ScriptOp::Press: return "press";
        case ScriptOp::Move: return "move";
        case ScriptOp::Release: return "release";
        case ScriptOp::PressRod: return "press-rod";
        case ScriptOp::MoveRod: return "move-rod";
        case ScriptOp::ReleaseRod: return "release-rod";
        case ScriptOp::TapRod: return "tap-rod";
        case ScriptOp::Click: return "click";
        case ScriptOp::Remote: return "remote";
        case ScriptOp::Ad: return "ad";
        case ScriptOp::Key: return "key";
        case ScriptOp::Focus: return "focus";
        case ScriptOp::Undo: return "undo";
        case ScriptOp::Hint: return "hint";
        case ScriptOp::Replay: return "replay";
        case ScriptOp::Dump: return "dump";
        case ScriptOp::Quit: return "quit";
    }
    return "?";
}

namespace {

// Infinity and NaN are refused although they may parse as doubles, because a NaN would slip
// through range tests such as c.A < 0. On failure out keeps its old value.
bool ToNumber(const std::string& s, double& out) {
    const std::optional<double> v = Engine::ParseDouble(s);
    if (!v || !std::isfinite(*v)) return false;
    out = *v;
    return true;
}

// The whole word must be a number within lo to hi: "12x" fails because parsing stops before the
// end, and "+5" fails because from_chars takes no plus sign. The result is a double because the
// command stores its numbers so; the limits used here all fit exactly.
bool ToInt(const std::string& s, long lo, long hi, double& out) {
    long v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || v < lo || v > hi) return false;
    out = static_cast<double>(v);
    return true;
}

// One line without its end: a command, nothing (blank or comment), or a
// complaint.
enum class LineKind { Command, Blank, Bad };

LineKind ParseLine(std::string line, ScriptCommand& c, std::string& problem) {
    // The comment starts at the first # even inside a word, so "click Play#2" becomes "click
    // Play". There is no quoting, so no argument can hold a # or a space.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    // Splitting on white space also drops the carriage return of a Windows line end, which stays
    // in the text when a file is opened in binary mode.
    for (std::string t; in >> t;) w.push_back(t);
    if (w.empty()) return LineKind::Blank;
    auto fail = [&](const std::string& what) {
        problem = what;
        return LineKind::Bad;
    };
    const std::string& op = w[0];
    // The blank test above guarantees w[0], so this subtraction cannot wrap around.
    const size_t args = w.size() - 1;
    auto need = [&](size_t n) { return args == n; };
    if (op == "frames") {
        c.Op = ScriptOp::Frames;
        // The count test must come first in each of these conditions: it keeps w[1] from being
        // read when the word is missing. A failed line may leave c half filled, which does no harm
        // since Next() drops it.
        if (!need(1) || !ToInt(w[1], 0, 10000000, c.A)) return fail("frames takes a count of frames, 0 or more");
    } else if (op == "seconds") {
        c.Op = ScriptOp::Seconds;
        if (!need(1) || !ToNumber(w[1], c.A) || c.A < 0 || c.A > 1e6)
            return fail("seconds takes a duration, 0 or more");
    } else if (op == "press" || op == "move" || op == "release") {
        c.Op = op == "press" ? ScriptOp::Press : op == "move" ? ScriptOp::Move : ScriptOp::Release;
        // Any finite point passes, also a negative one or one off the screen, since the parser
        // knows no screen size.
        if (!need(2) || !ToNumber(w[1], c.A) || !ToNumber(w[2], c.B)) return fail(op + " takes a screen point X Y");
    } else if (op == "press-rod" || op == "move-rod" || op == "release-rod" || op == "tap-rod") {
        c.Op = op == "press-rod"     ? ScriptOp::PressRod
               : op == "move-rod"    ? ScriptOp::MoveRod
               : op == "release-rod" ? ScriptOp::ReleaseRod
                                     : ScriptOp::TapRod;
        // The parser knows no stage either, so it only bounds the index; 0 to 1000 pass whatever
        // the level holds.
        if (!need(1) || !ToInt(w[1], 0, 1000, c.A)) return fail(op + " takes a rod index, 0 or more");
    } else if (op == "click") {
        c.Op = ScriptOp::Click;
        if (!need(1)) return fail("click takes the name of a button");
        c.Text1 = w[1];
    } else if (op == "remote") {
        c.Op = ScriptOp::Remote;
        if (!need(2)) return fail("remote takes a key and a value");
        c.Text1 = w[1];
        c.Text2 = w[2];
    } else if (op == "ad") {
        c.Op = ScriptOp::Ad;
        if (!need(2)) return fail("ad takes a network and an event");
        c.Text1 = w[1];
        c.Text2 = w[2];
    } else if (op == "key") {
        c.Op = ScriptOp::Key;
        // GameSession decides which key names exist, so a new key there is accepted here at once
        // and only the message needs the addition.
        if (!need(1) || !GameSession::KeyFromName(w[1]))
            return fail(
                "key takes escape, r, u, ctrl+z, h, l, left, right, up, down, enter, pageup, pagedown or a digit 1 "
                "to 9");
        c.Text1 = w[1];
    } else if (op == "focus") {
        c.Op = ScriptOp::Focus;
        if (!need(1) || (w[1] != "lost" && w[1] != "gained")) return fail("focus takes lost or gained");
        c.Text1 = w[1];
    } else if (op == "undo" || op == "hint") {
        c.Op = op == "undo" ? ScriptOp::Undo : ScriptOp::Hint;
        if (!need(0)) return fail(op + " takes nothing");
    } else if (op == "replay") {
        c.Op = ScriptOp::Replay;
        if (!need(1) || !ToInt(w[1], 1, 1000000000, c.A)) return fail("replay takes a level number, 1 or more");
    } else if (op == "dump" || op == "quit") {
        c.Op = op == "dump" ? ScriptOp::Dump : ScriptOp::Quit;
        if (!need(0)) return fail(op + " takes nothing");
    } else {
        return fail("unknown command '" + op + "'");
    }
    return LineKind::Command;
}

}  // namespace

// The stream is kept by reference and must outlive the reader; the name is used only in error
// messages.
ScriptReader::ScriptReader(std::istream& in, std::string name) : m_in(in), m_name(std::move(name)) {}

// Returns false only when nothing at all was left to read. "a" newline "b" gives two lines
// although the second has no end, and a newline at the very end adds no empty third one. Reading
// goes straight to the stream buffer, so the stream's own end and fail flags are not set here.
bool ScriptReader::ReadLine(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buf = m_in.rdbuf();
    if (!buf) return false;
    bool any = false;
    for (;;) {
        // The result stays an int until it is compared, so a byte 0xFF is not mistaken for the end
        // of the text.
        const int ch = buf->sbumpc();
        if (ch == std::char_traits<char>::eof()) return any;
        any = true;
        if (ch == '\n') return true;
        // The rest of an overlong line is read past, not kept.
        if (line.size() < MaxScriptLine)
            line.push_back(static_cast<char>(ch));
        else
            tooLong = true;
    }
}

// Once m_done is set, each later call returns nothing without touching the stream, so nothing
// after a bad line is ever handed out.
std::optional<ScriptCommand> ScriptReader::Next() {
    std::string line;
    bool tooLong = false;
    while (!m_done && ReadLine(line, tooLong)) {
        ++m_line;
        ScriptCommand c;
        c.Line = m_line;
        std::string problem;
        const LineKind kind = tooLong ? LineKind::Bad : ParseLine(std::move(line), c, problem);
        // A line of exactly MaxScriptLine characters still passes; one more makes it bad. Its kept
        // beginning is not parsed, since a cut line could read as a valid command.
        if (tooLong) problem = "the line is longer than " + std::to_string(MaxScriptLine) + " characters";
        if (kind == LineKind::Blank) continue;
        if (kind == LineKind::Bad) {
            m_error = m_name + ":" + std::to_string(m_line) + ": " + problem;
            m_done = true;
            return std::nullopt;
        }
        return c;
    }
    m_done = true;
    return std::nullopt;
}

ScriptParseResult ParseScript(std::string_view text, const std::string& name) {
    ScriptParseResult r;
    std::istringstream in{std::string(text)};
    ScriptReader reader(in, name);
    while (auto c = reader.Next()) r.Commands.push_back(std::move(*c));
    if (!reader.Error().empty()) {
        r.Error = reader.Error();
        // Commands read before the bad line are thrown away, so a caller never gets half a script.
        r.Commands.clear();
    }
    return r;
}

}  // namespace App
