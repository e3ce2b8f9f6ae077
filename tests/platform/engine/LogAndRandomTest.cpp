/*
 * Checks three engine services that keep state for the whole process: the log, the seeded random
 * generator and the resource root. The tests set that state themselves before they rely on it: one
 * seeds, one sets the root twice, and one edits an environment variable and puts it back at the
 * end. The files they look up are made in a temporary folder.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>

using namespace Engine;

TEST(Log, CaptureSeesExactLinesAndLevels) {
    ScopedLogCapture capture;
    Log::Info("test");
    Log::Error("boom");
    EXPECT_TRUE(capture.Contains("test"));
    // Contains compares whole lines, so a prefix of "test" must not match.
    EXPECT_FALSE(capture.Contains("tes"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

TEST(Random, SameSeedSameSequenceAndRangesKeepTheirBounds) {
    Random::InitState(42);
    std::vector<uint32_t> a;
    for (int i = 0; i < 8; ++i) a.push_back(Random::NextU32());
    // Seeding again restarts the sequence, so the next eight draws must repeat the first eight.
    Random::InitState(42);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], Random::NextU32());

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);  // the maximum is exclusive for integers
        seen.insert(v);
        float f = Random::Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
    // With 5 excluded, the possible values are 2, 3 and 4, and 2000 draws must reach all three.
    EXPECT_EQ(seen.size(), 3u);
    // An empty range returns its minimum.
    EXPECT_EQ(Random::Range(7, 7), 7);
}

TEST(Resources, ResolvesByPathAndRefusesToLeaveTheRoot) {
    KwTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Stages");
    std::ofstream(dir.Path() / "Stages" / "Stage_001.json") << "{}";
    // Lies one level above the root set later, so "../secret" names a file that exists.
    std::ofstream(dir.Path() / "secret") << "x";
    std::filesystem::create_directories(dir.Path() / "root");
    Resources::SetRoot(dir.Path());
    // The path is given without ".json" and still finds the file.
    EXPECT_TRUE(Resources::Resolve("Stages/Stage_001").has_value());
    EXPECT_EQ(Resources::LoadText("Stages/Stage_001").value_or(""), "{}");
    Resources::SetRoot(dir.Path() / "root");
    ScopedLogCapture capture;
    EXPECT_FALSE(Resources::Resolve("../secret").has_value());
    EXPECT_FALSE(Resources::LoadText("/etc/passwd").has_value());
}

TEST(Resources, DefaultRootTakesTheEnvironmentThenTheInstalledDataThenAFolderAbove) {
    KwTest::TempDir dir;
    namespace fs = std::filesystem;
    const fs::path tree = dir.Path();
    // An unpacked package inside a checkout: both layouts can be seen from
    // <tree>/usr/games, and the installed one must win.
    fs::create_directories(tree / "usr" / "games");
    fs::create_directories(tree / "usr" / "share" / "games" / "knotwork");
    fs::create_directories(tree / "resources");
    fs::create_directories(tree / "build" / "bin");

    const char* saved = std::getenv("KNOTWORK_RESOURCES");
    // Copied right away, because setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    const std::string savedValue = saved ? saved : "";
    unsetenv("KNOTWORK_RESOURCES");
    EXPECT_EQ(Resources::FindDefaultRoot(tree / "usr" / "games"), tree / "usr" / "share" / "games" / "knotwork");
    EXPECT_EQ(Resources::FindDefaultRoot(tree / "build" / "bin"), tree / "resources");
    setenv("KNOTWORK_RESOURCES", "/somewhere/else", 1);
    EXPECT_EQ(Resources::FindDefaultRoot(tree / "usr" / "games"), fs::path("/somewhere/else"));
    if (saved)
        setenv("KNOTWORK_RESOURCES", savedValue.c_str(), 1);
    else
        unsetenv("KNOTWORK_RESOURCES");
}
