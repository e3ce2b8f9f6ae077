// Kills a writing process at random instants and checks after every kill that
// the store on disk is readable, holds every frame the writer had finished
// saving, and holds exactly one frame (never half of one and half of the
// next). Set KW_CRASH_SEED to replay a run; the seed is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/engine/FilePreferences.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::FilePreferences;
using Engine::PreferenceEntries;

constexpr int Kills = 200;
constexpr int ExtraKeys = 24;  // with the named ones, about a profile's worth

std::string NameOf(int32_t frame) { return "frame " + std::to_string(frame) + " \"q\"\n\xff\xfe"; }

// What frame n leaves in the store: several integers derived from n, a string
// that needs escaping and hex, and a key that exists only on odd frames.
void WriteFrame(FilePreferences& store, int32_t n) {
    store.SetInt("LevelNum", n);
    store.SetInt("Score", n * 3);
    store.SetInt("BestScore", -n);
    store.SetString("UserName", NameOf(n));
    for (int i = 0; i < ExtraKeys; ++i) store.SetInt("Key" + std::to_string(i), n + i);
    if (n % 2 != 0) {
        store.SetString("OddFrame", std::to_string(n));
    } else {
        store.DeleteKey("OddFrame");
    }
}

// Empty when entries hold exactly one whole frame, else what is wrong.
std::string CheckFrame(const PreferenceEntries& e, int32_t n) {
    std::ostringstream bad;
    auto intIs = [&](const std::string& key, int32_t want) {
        auto it = e.Ints.find(key);
        if (it == e.Ints.end() || it->second != want) bad << key << " is not " << want << "; ";
    };
    intIs("Score", n * 3);
    intIs("BestScore", -n);
    for (int i = 0; i < ExtraKeys; ++i) intIs("Key" + std::to_string(i), n + i);
    auto name = e.Strings.find("UserName");
    if (name == e.Strings.end() || name->second != NameOf(n)) bad << "UserName is not frame " << n << "; ";
    bool odd = e.Strings.count("OddFrame") != 0;
    if (odd != (n % 2 != 0)) bad << "OddFrame presence does not match frame " << n << "; ";
    return bad.str();
}

[[noreturn]] void RunWriter(const fs::path& dir, int reportFd) {
    Engine::Log::SetEchoToStderr(false);
    FilePreferences store(dir);
    int32_t n = store.GetInt("LevelNum", 0);
    for (;;) {
        ++n;
        WriteFrame(store, n);
        // A failed save is reported as a negative frame so the parent can
        // tell it from a kill.
        int32_t report = store.Flush() ? n : -n;
        if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
        if (report < 0) _exit(4);
    }
}

TEST(FilePreferencesCrash, KilledWriterNeverLosesAFlushedFrameNorLeavesABrokenFile) {
    uint64_t seed = std::random_device{}();
    if (const char* s = std::getenv("KW_CRASH_SEED")) seed = std::strtoull(s, nullptr, 10);
    std::cout << "KW_CRASH_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Mostly short lives so kills land in opening and in the first saves as
    // well as deep in a run; now and then a longer one.
    std::uniform_int_distribution<int> shortLife(0, 8000);
    std::uniform_int_distribution<int> longLife(8000, 40000);
    std::bernoulli_distribution pickLong(0.2);

    KwTest::TempDir dir("knotwork-prefs-crash");
    const fs::path file = dir.Path() / FilePreferences::FileName;
    int32_t highestReported = 0;  // last frame a writer saw Flush return true for
    int32_t stored = 0;           // frame on disk after the previous kill
    int64_t framesReported = 0;
    int killedMidFrame = 0;
    int killedMidWrite = 0;

    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(seed));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int lifeUs = pickLong(rng) ? longLife(rng) : shortLife(rng);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            RunWriter(dir.Path(), fds[1]);
        }
        ::close(fds[1]);
        std::vector<int32_t> reports;
        auto readReport = [&]() {
            int32_t report = 0;
            for (;;) {
                ssize_t got = ::read(fds[0], &report, sizeof report);
                if (got < 0 && errno == EINTR) continue;
                if (got != static_cast<ssize_t>(sizeof report)) return false;  // pipe writes this small are whole
                reports.push_back(report);
                return true;
            }
        };
        // Every fourth writer is first allowed to save at least one frame, so
        // that the run makes progress however slow the disk is.
        if (kill % 4 == 0) readReport();
        std::this_thread::sleep_for(std::chrono::microseconds(lifeUs));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
        while (readReport()) {
        }
        ::close(fds[0]);

        bool reportedThisLife = false;
        for (int32_t report : reports) {
            ASSERT_GT(report, 0) << "Flush failed for frame " << -report;
            ASSERT_EQ(report, std::max(highestReported, stored) + 1) << "frames must follow on";
            highestReported = report;
            reportedThisLife = true;
            ++framesReported;
        }

        // What a restarted game would find, read without opening a store so
        // that the next writer is the one that meets any leftover temporary.
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            ASSERT_EQ(name.find(".corrupt-"), std::string::npos) << "the store moved a file aside: " << name;
            if (name.find(".tmp-") != std::string::npos) ++killedMidWrite;
        }
        if (highestReported == 0 && !fs::exists(file)) continue;  // killed before its first save
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        PreferenceEntries entries;
        std::string error;
        ASSERT_TRUE(FilePreferences::Parse(text.str(), entries, error)) << error;
        ASSERT_TRUE(entries.Ints.count("LevelNum"));
        const int32_t now = entries.Ints.at("LevelNum");
        ASSERT_GE(now, highestReported) << "a frame whose Flush had returned is lost";
        ASSERT_GE(now, stored) << "the store went back in time";
        ASSERT_LE(now, std::max(highestReported, stored) + 1) << "a frame that was never written";
        ASSERT_EQ(CheckFrame(entries, now), "");
        if (reportedThisLife && now == highestReported + 1) ++killedMidFrame;
        stored = now;
    }

    // A last open cleans up after the last writer and finds the last frame.
    Engine::ScopedLogCapture log;
    FilePreferences store(dir.Path());
    EXPECT_EQ(store.GetInt("LevelNum", 0), stored);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning) + log.Count(Engine::LogLevel::Error), 0u);
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        EXPECT_EQ(e.path().filename().string(), FilePreferences::FileName);
    }
    std::cout << Kills << " kills, " << framesReported << " frames saved, " << killedMidFrame
              << " between a finished save and its report, " << killedMidWrite << " with a temporary file left"
              << std::endl;
    EXPECT_GE(framesReported, Kills / 4);
}

}  // namespace
