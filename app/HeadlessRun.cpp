#include "app/HeadlessRun.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Script.h"

namespace App {
namespace {

bool ReadAll(const std::string& path, std::string& out, std::string& error) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

class TraceOut {
public:
    bool Open(const std::optional<std::string>& target, std::string& error) {
        if (!target) return true;
        if (*target == "-") {
            m_out = &std::cout;
            return true;
        }
        m_file.open(*target, std::ios::binary | std::ios::trunc);
        if (!m_file) {
            error = "cannot write the trace " + *target;
            return false;
        }
        m_out = &m_file;
        return true;
    }
    bool Enabled() const { return m_out != nullptr; }
    void Write(const nlohmann::json& line) {
        if (!m_out) return;
        (*m_out) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        m_out->flush();
    }

private:
    std::ofstream m_file;
    std::ostream* m_out = nullptr;
};

}  // namespace

int RunHeadless(const Options& opts, const Platform& where) {
    std::vector<ScriptCommand> commands;
    std::string scriptName = "script";
    if (opts.Script) {
        std::string text, error;
        if (!ReadAll(*opts.Script, text, error)) {
            std::fprintf(stderr, "knotwork: %s\n", error.c_str());
            return ExitUsage;
        }
        scriptName = *opts.Script == "-" ? "stdin" : *opts.Script;
        ScriptParseResult parsed = ParseScript(text, scriptName);
        if (!parsed.Ok()) {
            std::fprintf(stderr, "knotwork: %s\n", parsed.Error.c_str());
            return ExitUsage;
        }
        commands = std::move(parsed.Commands);
    }

    TraceOut trace;
    std::string error;
    if (!trace.Open(opts.Trace, error)) {
        std::fprintf(stderr, "knotwork: %s\n", error.c_str());
        return ExitFailure;
    }

    GameSession session(opts, where);
    if (auto err = session.Start()) {
        std::fprintf(stderr, "knotwork: %s\n", err->Message.c_str());
        return err->ExitStatus;
    }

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
    for (const ScriptCommand& c : commands) {
        if (c.Op == ScriptOp::Dump) {
            trace.Write(session.TraceLine());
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

    if (trace.Enabled()) {
        if (lastDumpFrame != session.World().FrameCount()) trace.Write(session.TraceLine());
    }
    else
        std::printf("knotwork: %s\n", session.Summary().c_str());
    return ExitOk;
}

}  // namespace App
