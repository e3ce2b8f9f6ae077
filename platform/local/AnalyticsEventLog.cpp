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
    // A run killed in the middle of a write can leave part of a line at the
    // end (the kernel may stop a write of more than a page when the process
    // is killed). That piece was never a whole event: cut the file back to
    // its last whole line. Only if that fails is the piece fenced off with a
    // newline, so it can never glue itself to our first line.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size > 0) {
        const int rfd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        off_t keep = size;  // bytes up to and including the last newline
        if (rfd >= 0) {
            char buf[4096];
            off_t end = size;
            bool found = false;
            while (end > 0 && !found) {
                const off_t start = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
                const ssize_t n = ::pread(rfd, buf, static_cast<size_t>(end - start), start);
                if (n <= 0) break;
                for (ssize_t i = n - 1; i >= 0; --i)
                    if (buf[i] == '\n') {
                        keep = start + i + 1;
                        found = true;
                        break;
                    }
                end = start;
            }
            if (!found && end == 0) keep = 0;
            ::close(rfd);
        }
        if (keep < size && ::ftruncate(m_fd, keep) != 0) m_needsSeparator = true;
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
