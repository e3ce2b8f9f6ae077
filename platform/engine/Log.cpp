/*
 * Sends each log line to stderr and to registered sinks, and captures lines for a scope. The level
 * helpers all funnel into Write, which reads the one process-wide state under its mutex, then
 * calls the sinks with the mutex released. A scoped capture is itself a sink, and it also switches
 * the shared echo flag, so nested captures must end in reverse order to restore it.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace Engine {
namespace {
struct SinkEntry {
    int Id;
    Log::Sink Fn;
};
struct LogState {
    std::mutex Mutex;  // SDK stand-ins may log from other threads
    std::vector<SinkEntry> Sinks;
    int NextId = 1;
    bool Echo = true;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

std::string Log::Quote(std::string_view value) {
    size_t keep = value.size();
    if (keep > MaxQuoted) {
        // If the cut falls on the second byte of C3 A9, A9 & C0 is 80, so keep drops by one and
        // the whole letter is left out.
        keep = MaxQuoted;
        // Never cut a UTF-8 sequence in two: back up to the start of one.
        while (keep > 0 && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string out;
    out.reserve(keep + 32);
    out.push_back('"');
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < keep; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Byte 1f becomes \x1f: the high nibble 1, then the low nibble 15 as f. Bytes from
                // 80 up pass through unchanged, which keeps UTF-8 text readable.
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    if (keep < value.size()) out += "... (" + std::to_string(value.size()) + " characters in all)";
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::string line(text);
    // A snapshot: a sink removed by an earlier sink during this call still receives this line, and
    // one added meanwhile first sees the next.
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.Mutex);
        if (s.Echo) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
        sinks.reserve(s.Sinks.size());
        for (auto& e : s.Sinks) sinks.push_back(e.Fn);
    }
    // Called outside the lock so a sink may log or remove itself.
    for (auto& fn : sinks) fn(level, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    // Ids are not reused after removal, so a stale id removes nothing rather than somebody else's
    // sink.
    int id = s.NextId++;
    s.Sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    std::erase_if(s.Sinks, [id](const SinkEntry& e) { return e.Id == id; });
}

void Log::SetEchoToStderr(bool echo) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    s.Echo = echo;
}

bool Log::EchoToStderr() {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    return s.Echo;
}

ScopedLogCapture::ScopedLogCapture(bool silenceStderr) : m_previousEcho(Log::EchoToStderr()) {
    if (silenceStderr) Log::SetEchoToStderr(false);
    m_sinkId = Log::AddSink([this](LogLevel level, const std::string& text) { m_lines.push_back({level, text}); });
}

// The sink holds this object's address, so it has to be unregistered before the captured lines are
// destroyed.
ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(m_sinkId);
    Log::SetEchoToStderr(m_previousEcho);
}

bool ScopedLogCapture::Contains(std::string_view text) const {
    for (auto& l : m_lines)
        if (l.Text == text) return true;
    return false;
}

// An empty text matches as soon as one line has been captured.
bool ScopedLogCapture::ContainsSubstring(std::string_view text) const {
    for (auto& l : m_lines)
        if (l.Text.find(text) != std::string::npos) return true;
    return false;
}

size_t ScopedLogCapture::Count(LogLevel level) const {
    size_t n = 0;
    for (auto& l : m_lines)
        if (l.Level == level) ++n;
    return n;
}

}  // namespace Engine
