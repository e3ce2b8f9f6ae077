#include "app/ScriptIO.h"

#include "app/CommandLine.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>

namespace App {

LoadedScript LoadScript(const std::optional<std::string>& path) {
    LoadedScript s;
    if (!path) return s;
    std::string text;
    if (*path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        s.Name = "stdin";
    } else {
        std::ifstream in(*path, std::ios::binary);
        if (!in) {
            s.Error = "cannot read the script " + *path;
            return s;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        s.Name = *path;
    }
    ScriptParseResult parsed = ParseScript(text, s.Name);
    if (!parsed.Ok()) {
        s.Error = parsed.Error;
        return s;
    }
    s.Commands = std::move(parsed.Commands);
    return s;
}

bool TraceWriter::Open(const std::optional<std::string>& target, std::string& error) {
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

void TraceWriter::Write(const nlohmann::json& line) {
    if (!m_out) return;
    (*m_out) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    m_out->flush();
}

std::optional<int> PrepareScriptRun(const std::optional<std::string>& scriptPath,
                                    const std::optional<std::string>& tracePath, const char* program,
                                    LoadedScript& script, TraceWriter& trace) {
    script = LoadScript(scriptPath);
    if (!script.Error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, script.Error.c_str());
        return ExitUsage;
    }
    std::string error;
    if (!trace.Open(tracePath, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return ExitFailure;
    }
    return std::nullopt;
}

}  // namespace App
