#include "platform/local/AnalyticsEventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/Log.h"

namespace Local {

namespace {

double SystemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsEventLog::AnalyticsEventLog(std::filesystem::path dataDir, Clock clock)
    : m_path(std::move(dataDir) / FileName), m_clock(clock ? std::move(clock) : Clock(SystemSeconds)) {}

AnalyticsEventLog::~AnalyticsEventLog() {
    if (m_fd >= 0) ::close(m_fd);
}

bool AnalyticsEventLog::Open() {
    if (m_fd >= 0) return true;
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) return false;
    // A file left by a run that was cut off mid-line must not glue its piece
    // to our first line.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size > 0) {
        char last = '\n';
        const int rfd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (rfd >= 0) {
            if (::pread(rfd, &last, 1, size - 1) != 1) last = '\n';
            ::close(rfd);
        }
        m_needsSeparator = last != '\n';
    }
    return true;
}

bool AnalyticsEventLog::WriteAll(const std::string& line) {
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) return true;
    if (n > 0) m_needsSeparator = true;  // a piece went out: fence it off
    return false;
}

bool AnalyticsEventLog::Append(const std::string& kind, const std::string& name, const nlohmann::json& values,
                               const nlohmann::json& dimensions) {
    nlohmann::json event = {{"time", m_clock()}, {"kind", kind}, {"name", name},
                            {"values", values},  {"dimensions", dimensions}};
    if (m_observer) m_observer(event);
    bool ok = Open();  // first: opening finds out whether a torn tail needs fencing off
    int error = errno;
    if (ok) {
        std::string line;
        if (m_needsSeparator) line.push_back('\n');
        // Replacement of bad UTF-8 keeps a broken name from losing the event.
        line += event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line.push_back('\n');
        const bool separated = m_needsSeparator;
        ok = WriteAll(line);
        error = errno;
        if (ok && separated) m_needsSeparator = false;
    }
    if (ok) {
        ++m_written;
        if (m_lastFailed) Engine::Log::Info("analytics: writing to " + m_path.string() + " again");
        m_lastFailed = false;
        return true;
    }
    ++m_failed;
    if (!m_lastFailed)
        Engine::Log::Error("analytics: cannot append to " + m_path.string() + ": " + std::strerror(error) +
                           "; events are dropped until it works again");
    m_lastFailed = true;
    return false;
}

AnalyticsEventLog::ReadResult AnalyticsEventLog::ReadLines(const std::filesystem::path& file) {
    ReadResult result;
    std::ifstream in(file, std::ios::binary);
    if (!in) return result;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            ++result.Skipped;  // the final line was cut off before its newline
            break;
        }
        const std::string_view line(text.data() + begin, end - begin);
        begin = end + 1;
        if (line.empty()) continue;
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object())
            ++result.Skipped;
        else
            result.Events.push_back(std::move(event));
    }
    return result;
}

}  // namespace Local
