#pragma once
// The desktop's analytics sink: every event becomes one JSON line
//   {"time":..,"kind":..,"name":..,"values":{..},"dimensions":{..}}
// appended to <data dir>/events.jsonl.
//
// Durability: the file is opened with O_APPEND and each line, newline
// included, goes out in a single write(2), so every event is either in the
// file whole or not at all. A kill can still cut the last write short (the
// kernel may stop a write of more than a page for a dying process), leaving
// a piece without its newline at the end: ReadLines ignores such a final
// piece, and the next log opened on the file cuts it away before writing, so
// no torn line ever sits between whole ones. A write that the disk cuts
// short in a live process (full disk) is fenced off instead: the next line
// starts with a newline of its own, and ReadLines skips the piece.
//
// The file is never followed through a link: a link (or anything but a
// regular file) in its place is set aside as events.jsonl.corrupt-N with a
// warning, and a fresh log is started. At 1 MB the file becomes
// events.jsonl.1, replacing the one before, and a new file is started, so
// the log keeps at most about 2 MB.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Local {

class AnalyticsEventLog {
public:
    static constexpr const char* FileName = "events.jsonl";
    static constexpr const char* PreviousFileName = "events.jsonl.1";
    static constexpr uint64_t RotateBytes = 1024 * 1024;
    // Seconds since the epoch; tests inject their own.
    using Clock = std::function<double()>;

    explicit AnalyticsEventLog(std::filesystem::path dataDir, Clock clock = {});
    ~AnalyticsEventLog();
    AnalyticsEventLog(const AnalyticsEventLog&) = delete;
    AnalyticsEventLog& operator=(const AnalyticsEventLog&) = delete;

    // Appends one event. False (logged once per failure streak) when the line
    // did not reach the file whole.
    bool Append(const std::string& kind, const std::string& name, const nlohmann::json& values,
                const nlohmann::json& dimensions);

    // Called after every Append with the event as written, whether or not it
    // reached the disk (the trace writer listens here). Null removes it.
    using Observer = std::function<void(const nlohmann::json& event)>;
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    const std::filesystem::path& FilePath() const { return m_path; }
    uint64_t Written() const { return m_written; }
    uint64_t Failed() const { return m_failed; }

    struct ReadResult {
        std::vector<nlohmann::json> Events;
        size_t Skipped = 0;  // torn or unreadable lines
    };
    // The whole events that a file holds, in order.
    static ReadResult ReadLines(const std::filesystem::path& file);

private:
    bool Open();
    bool OpenFile();
    bool SetAside(const char* reason);
    void Rotate();
    bool WriteAll(const std::string& line);

    std::filesystem::path m_path;
    Clock m_clock;
    int m_fd = -1;
    uint64_t m_size = 0;  // bytes in the open file
    bool m_lastFailed = false;
    bool m_needsSeparator = false;
    uint64_t m_written = 0;
    uint64_t m_failed = 0;
    Observer m_observer;
};

}  // namespace Local
