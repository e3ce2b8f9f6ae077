/*
 * Plays a whole run without a window. It opens the script and the trace, starts a session, then
 * hands the session one command at a time until the script ends, a command fails or the session
 * asks to quit. Each way out has its exit status, and complaints go to stderr so they never mix
 * with a trace on stdout.
 */
#include "app/HeadlessRun.h"

#include <cstdint>
#include <cstdio>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Script.h"
#include "app/ScriptIO.h"

namespace App {

int RunHeadless(const Options& opts, const Platform& where) {
    LoadedScript script;
    TraceWriter trace;
    if (auto stop = PrepareScriptRun(opts.Script, opts.Trace, "knotwork", script, trace)) return *stop;
    const std::string& scriptName = script.Name();

    GameSession session(opts, where);
    if (auto err = session.Start()) {
        std::fprintf(stderr, "knotwork: %s\n", err->Message.c_str());
        return err->ExitStatus;
    }

    // Autoplay takes over the run, so the loop below never sees the script's commands. Without an
    // open trace it gets an empty function instead of a writer.
    if (opts.Autoplay) {
        auto write = [&trace](const nlohmann::json& line) { trace.Write(line); };
        return Autoplay::Run(session, trace.Enabled() ? std::function<void(const nlohmann::json&)>(write) : nullptr,
                             opts.Trace && *opts.Trace == "-");
    }

    // Without a script the game simply runs: the given number of frames, or
    // long enough to start the first level.
    if (!opts.Script) session.RunFrames(opts.Frames.value_or(2));

    // The closing line is left out when a dump just wrote the same moment.
    uint64_t lastDumpFrame = UINT64_MAX;
    while (auto next = script.Next()) {
        const ScriptCommand& c = *next;
        if (c.Op == ScriptOp::Dump) {
            trace.Write(session.TraceLine());
            // A dump at frame 120 with no frame run after it makes the closing line at 120
            // unnecessary. The starting value UINT64_MAX stands for no dump yet.
            lastDumpFrame = session.World().FrameCount();
            continue;
        }
        std::string problem = session.Execute(c);
        if (!problem.empty()) {
            std::fprintf(stderr, "knotwork: %s:%d: %s\n", scriptName.c_str(), c.Line, problem.c_str());
            if (trace.Enabled()) trace.Write(session.TraceLine());
            return ExitUsage;
        }
        if (session.QuitRequested()) break;
    }
    // Next() gives nothing both at the end and at a bad line, so only Error() tells them apart.
    if (!script.Error().empty()) {
        std::fprintf(stderr, "knotwork: %s\n", script.Error().c_str());
        if (trace.Enabled()) trace.Write(session.TraceLine());
        return ExitUsage;
    }

    if (trace.Enabled()) {
        if (lastDumpFrame != session.World().FrameCount()) trace.Write(session.TraceLine());
    } else
        std::printf("knotwork: %s\n", session.Summary().c_str());
    return ExitOk;
}

}  // namespace App
