#include "platform/local/AnalyticsEventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool AnalyticsEventLog::SetAside(const char* reason) {
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path aside = m_path.string() + ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        // rename moves the link itself, never what it points at.
        if (::rename(m_path.c_str(), aside.c_str()) != 0) break;
        Engine::Log::Warning("analytics: " + m_path.string() + " " + reason + "; kept it as " + aside.string() +
                             " and starting a fresh log");
        return true;
    }
    return false;
}

bool AnalyticsEventLog::OpenFile() {
    // O_NOFOLLOW: a link planted in the data folder must not make the game
    // append to a file elsewhere. O_NONBLOCK: a FIFO there must not hang it.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    m_fd = ::open(m_path.c_str(), flags, 0644);
    const char* reason = nullptr;
    struct stat st {};
    if (m_fd < 0 && errno == ELOOP)
        reason = "is a link";
    else if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)))
        reason = "is not a regular file";
    else if (m_fd < 0 && errno == ENXIO)
        reason = "is not a regular file";  // a FIFO nobody reads
    if (reason) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (!SetAside(reason)) {
            errno = EEXIST;
            return false;
        }
        m_fd = ::open(m_path.c_str(), flags | O_EXCL, 0644);
    }
    if (m_fd < 0) return false;
    const int fl = ::fcntl(m_fd, F_GETFL);
    if (fl >= 0) ::fcntl(m_fd, F_SETFL, fl & ~O_NONBLOCK);
    return true;
}

void AnalyticsEventLog::Rotate() {
    ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    const std::filesystem::path previous = m_path.parent_path() / PreviousFileName;
    if (::rename(m_path.c_str(), previous.c_str()) != 0)
        Engine::Log::Warning("analytics: cannot move " + m_path.string() + " to " + previous.string() + ": " +
                             std::strerror(errno) + "; the log goes on growing");
}

bool AnalyticsEventLog::Open() {
    if (m_fd >= 0) return true;
    if (!OpenFile()) return false;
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
        m_size = static_cast<uint64_t>(size);
        if (keep < size) {
            if (::ftruncate(m_fd, keep) == 0)
                m_size = static_cast<uint64_t>(keep);
            else
                m_needsSeparator = true;
        }
    }
    return true;
}

bool AnalyticsEventLog::WriteAll(const std::string& line) {
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n > 0) m_size += static_cast<uint64_t>(n);
    if (n == static_cast<ssize_t>(line.size())) return true;
    if (n > 0) m_needsSeparator = true;  // a piece went out: fence it off
    return false;
}

bool AnalyticsEventLog::Append(const std::string& kind, const std::string& name, const nlohmann::json& values,
                               const nlohmann::json& dimensions) {
    nlohmann::json event = {
        {"time", m_clock()}, {"kind", kind}, {"name", name}, {"values", values}, {"dimensions", dimensions}};
    if (m_observer) m_observer(event);
    // Replacement of bad UTF-8 keeps a broken name from losing the event.
    const std::string text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    bool ok = Open();  // first: opening finds out whether a torn tail needs fencing off
    if (ok && m_size > 0 && m_size + text.size() + 1 > RotateBytes) {
        Rotate();
        m_needsSeparator = false;  // whatever was torn stays in the previous file
        ok = Open();
    }
    int error = errno;
    if (ok) {
        std::string line;
        if (m_needsSeparator) line.push_back('\n');
        line += text;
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
