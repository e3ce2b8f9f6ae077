/*
 * Connects a run to its script source and its trace target. LoadedScript wraps a ScriptReader
 * around a file or stdin, and TraceWriter points at a file or stdout; either may be left out and
 * then does nothing. PrepareScriptRun opens both and turns a failure into a message and an exit
 * status.
 */
#include "app/ScriptIO.h"

#include "app/CommandLine.h"

#include <cstdio>
#include <iostream>

namespace App {

bool LoadedScript::Open(const std::optional<std::string>& path, std::string& error) {
    m_reader.reset();
    if (!path) return true;
    if (*path == "-") {
        m_name = "stdin";
        m_reader = std::make_unique<ScriptReader>(std::cin, m_name);
        return true;
    }
    m_name = *path;
    m_file.open(*path, std::ios::binary);
    if (!m_file) {
        error = "cannot read the script " + *path;
        return false;
    }
    {
        // This reader goes through the entire file and drops the commands, so an error on the last
        // line is found before the first command is played. Stdin cannot be read twice and gets no
        // such pass.
        ScriptReader check(m_file, m_name);
        while (check.Next()) {
        }
        if (!check.Error().empty()) {
            error = check.Error();
            return false;
        }
    }
    // The check left the file at its end. Going back fails for a source that cannot seek, such as
    // a pipe given by path, and that is reported.
    m_file.clear();
    m_file.seekg(0);
    if (!m_file) {
        error = "cannot read the script " + *path + " again";
        return false;
    }
    m_reader = std::make_unique<ScriptReader>(m_file, m_name);
    return true;
}

std::optional<ScriptCommand> LoadedScript::Next() {
    if (!m_reader) return std::nullopt;
    return m_reader->Next();
}

const std::string& LoadedScript::Error() const {
    static const std::string none;
    return m_reader ? m_reader->Error() : none;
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

// Each value goes out as one compact line. Text that is not valid UTF-8 gets replacement
// characters, where the default handler would throw.
void TraceWriter::Write(const nlohmann::json& line) {
    if (!m_out) return;
    (*m_out) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Flushing each line lets a program reading the trace follow along, and keeps the lines if the
    // run dies.
    m_out->flush();
}

std::optional<int> PrepareScriptRun(const std::optional<std::string>& scriptPath,
                                    const std::optional<std::string>& tracePath, const char* program,
                                    LoadedScript& script, TraceWriter& trace) {
    std::string error;
    // The script comes first because opening the trace empties its file: a bad script leaves an
    // earlier trace untouched.
    if (!script.Open(scriptPath, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return ExitUsage;
    }
    if (!trace.Open(tracePath, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return ExitFailure;
    }
    return std::nullopt;
}

}  // namespace App
