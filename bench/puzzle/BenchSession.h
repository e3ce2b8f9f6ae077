#pragma once
// The whole headless game on one level for a benchmark, started the way the
// program starts it (Bootstrap, then the session) in a fresh data directory
// that goes when the session does, and run the given number of frames.
// Needs the game program's library (KW_BENCH_HAVE_APP).
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "bench/puzzle/PuzzleBenchScene.h"

namespace PuzzleBench {

class BenchSession {
public:
    BenchSession(int level, int frames)
        : m_dir(std::filesystem::temp_directory_path() / ("knotwork-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir);
        App::Options opts;
        opts.Headless = true;
        opts.ResourcesDir = ResourcesRoot();
        opts.DataDir = m_dir.string();
        opts.Level = level;
        opts.Seed = 1;
        m_boot = std::make_unique<App::BootstrapResult>(App::Bootstrap(opts, "bench_puzzle"));
        if (!m_boot->Ok()) {
            m_error = m_boot->Error;
            return;
        }
        m_session = std::make_unique<App::GameSession>(opts, m_boot->Where);
        if (auto err = m_session->Start()) {
            m_error = err->Message;
            m_session.reset();
            return;
        }
        m_session->RunFrames(frames);
    }
    ~BenchSession() {
        m_session.reset();
        m_boot.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // Empty once the session runs; otherwise why it could not start.
    const std::string& Error() const { return m_error; }
    App::GameSession& Session() { return *m_session; }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<App::BootstrapResult> m_boot;
    std::unique_ptr<App::GameSession> m_session;
    std::string m_error;
};

}  // namespace PuzzleBench
