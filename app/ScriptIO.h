#pragma once
// What the headless and the window builds share around a play script: reading
// it from --script (a file, or "-" for stdin) and writing trace lines to
// --trace (a file, or "-" for stdout), so that one script gives the same
// trace, byte for byte, in both.
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Script.h"

namespace App {

struct LoadedScript {
    std::vector<ScriptCommand> Commands;
    std::string Name = "script";  // the file, or "stdin"
    std::string Error;            // empty when the script was read and understood
};

// No path: no commands and no error.
LoadedScript LoadScript(const std::optional<std::string>& path);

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
