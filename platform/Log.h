#pragma once
// The engine's log: three levels, always to stderr, and to any sink a test or
// the trace writer installs. Lines that the game quotes keep their exact text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // A value from outside (a remote value, its key, a line of a file) as it
    // goes into a log line: in double quotes, with control characters,
    // quotes and backslashes escaped, and cut after MaxQuoted characters with
    // its full length noted, so it can neither forge a line nor flood the log.
    static constexpr size_t MaxQuoted = 200;
    static std::string Quote(std::string_view value);

    // Returns an id for RemoveSink. Sinks are called in the order added.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // stderr output can be silenced (tests that expect errors, --quiet).
    static void SetEchoToStderr(bool echo);
    static bool EchoToStderr();
};

// Collects log lines while alive; used by tests to assert on exact log text.
class ScopedLogCapture {
public:
    struct Line {
        LogLevel Level;
        std::string Text;
    };
    explicit ScopedLogCapture(bool silenceStderr = true);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::vector<Line>& Lines() const { return m_lines; }
    bool Contains(std::string_view text) const;           // exact line match
    bool ContainsSubstring(std::string_view text) const;  // any line containing text
    size_t Count(LogLevel level) const;
    void Clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    int m_sinkId = -1;
    bool m_previousEcho = true;
};

}  // namespace Engine
