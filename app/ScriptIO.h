#pragma once
// What the headless and the window builds share around a play script: reading
// it from --script (a file, or "-" for stdin) and writing trace lines to
// --trace (a file, or "-" for stdout), so that one script gives the same
// trace, byte for byte, in both.
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Script.h"

namespace App {

// The play script of a run, handed out one command at a time.
class LoadedScript {
public:
    // No path: no commands and no error. A file is checked to its end first,
    // so a bad line in it stops the run before anything is played.
    bool Open(const std::optional<std::string>& path, std::string& error);
    // The next command; nothing at the end or at a bad line (stdin only),
    // when Error() says "name:LINE: what".
    std::optional<ScriptCommand> Next();
    const std::string& Error() const;
    const std::string& Name() const { return m_name; }

private:
    std::ifstream m_file;
    std::unique_ptr<ScriptReader> m_reader;
    std::string m_name = "script";  // the file, or "stdin"
};

class TraceWriter {
public:
    // No target: the writer stays disabled. Returns false with error set when
    // the file cannot be written.
    bool Open(const std::optional<std::string>& target, std::string& error);
    bool Enabled() const { return m_out != nullptr; }
    void Write(const nlohmann::json& line);

private:
    std::ofstream m_file;
    std::ostream* m_out = nullptr;
};

// Loads --script and opens --trace for a run of `program`, printing what is
// wrong on stderr. Returns the exit status to stop with, or nothing.
std::optional<int> PrepareScriptRun(const std::optional<std::string>& scriptPath,
                                    const std::optional<std::string>& tracePath, const char* program,
                                    LoadedScript& script, TraceWriter& trace);

}  // namespace App
