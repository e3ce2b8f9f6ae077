// The real binary played the way a finger would, read back through its
// trace: what a player would see, and what stays stored afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/DataDirectory.h"
#include "platform/engine/FilePreferences.h"
#include "tests/app/PlayBinary.h"
#include "tests/support/TempDir.h"

namespace {

using KwTest::HasLog;
using KwTest::Play;
using KwTest::PlayResult;

const char* kWinStage1 =
    "frames 2\n"
    "tap-rod 1\nframes 10\ntap-rod 0\n"
    "seconds 3\n"
    "dump\n";

TEST(Headless, WinningTheFirstLevelStoresProgressAndShowsSuccess) {
    KwTest::TempDir data;
    PlayResult r = Play(kWinStage1, data.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_FALSE(r.Lines.empty());
    const auto& last = r.Lines.back();
    EXPECT_EQ(last["state"], "Result");
    EXPECT_EQ(last["level"], 1);
    EXPECT_EQ(last["profileLevel"], 2);
    EXPECT_TRUE(last["ropes"][0]["matched"]);
    EXPECT_FALSE(last["ropes"][0]["active"]) << "a matched rope disappears";
    EXPECT_TRUE(HasLog(last, "Pass Level :1"));
    bool completed = false;
    for (auto& t : last["ui"]["texts"]) completed = completed || t["text"] == "Level 1\nCompleted";
    EXPECT_TRUE(completed) << last["ui"].dump();

    // The stored profile says the same after the process is gone.
    Engine::FilePreferences prefs(data.Path());
    EXPECT_EQ(prefs.GetInt("LevelNum", 0), 2);
    EXPECT_EQ(prefs.GetInt("BestScore", -1), prefs.GetInt("Score", -2));

    // A restart continues at the stored level.
    PlayResult again = Play("frames 2\ndump\n", data.Path());
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(again.Lines.back()["level"], 2);
    EXPECT_EQ(again.Lines.back()["state"], "Gaming");
}

// Level 3: red paired on rod 1, then blue on rod 3, each still lying on the other. After three
// seconds of waiting the trace names the crossing that holds them and the log says it once.
TEST(Headless, TwoPairsWaitingOnEachOtherAreFlaggedInTheTrace) {
    KwTest::TempDir data;
    PlayResult r = Play(
        "frames 30\ntap-rod 0\nseconds 0.3\ntap-rod 1\nseconds 1.5\ntap-rod 2\nseconds 0.3\n"
        "tap-rod 3\nseconds 1\ndump\nseconds 4\ndump\n",
        data.Path(), "--level 3");
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(r.Lines.size(), 2u);
    EXPECT_TRUE(r.Lines[0]["held"].empty()) << "not yet: blue has waited only a second";
    const auto& held = r.Lines[1]["held"];
    ASSERT_EQ(held.size(), 1u) << r.Lines[1].dump();
    EXPECT_EQ(held[0]["ropes"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(held[0]["rods"], nlohmann::json::array({1, 3}));
    EXPECT_EQ(held[0]["at"].size(), 3u);
    int lines = 0;
    for (const auto& line : r.Lines)
        for (auto& l : line["log"])
            lines += l["text"].get<std::string>().find("wait on each other") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST(Headless, SameSeedSameScriptSameTraceByteForByte) {
    KwTest::TempDir a, b;
    const std::string script = std::string(kWinStage1) + "click Next\nframes 30\ndump\n";
    PlayResult first = Play(script, a.Path());
    PlayResult second = Play(script, b.Path());
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_EQ(first.Lines.size(), 2u);
    EXPECT_EQ(first.Lines[1]["level"], 2) << "the success screen's tap went on to the next level";
    EXPECT_EQ(first.Raw, second.Raw);
}

TEST(Headless, ABadScriptLineStopsWithItsLineNumber) {
    KwTest::TempDir data;
    PlayResult parse = Play("frames 1\njump 3\n", data.Path());
    EXPECT_EQ(parse.Status, 2);
    EXPECT_NE(parse.Err.find(":2:"), std::string::npos) << parse.Err;
    EXPECT_TRUE(parse.Lines.empty()) << "nothing was played";

    PlayResult run = Play("frames 2\ntap-rod 9\n", data.Path());
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(":2: there is no rod 9"), std::string::npos) << run.Err;

    // A script on stdin is read as it plays: what came before its bad line
    // has been played and traced, then it stops with that line's number.
    PlayResult piped = Play("frames 1\ndump\nframes 1\njump 3\n", data.Path(), "", KW_RESOURCES_DIR, true);
    EXPECT_EQ(piped.Status, 2);
    EXPECT_NE(piped.Err.find("stdin:4: unknown command 'jump'"), std::string::npos) << piped.Err;
    ASSERT_EQ(piped.Lines.size(), 2u) << piped.Raw;
    EXPECT_EQ(piped.Lines[1]["frame"].get<int>(), piped.Lines[0]["frame"].get<int>() + 1);
}

// A second game on the data folder of a running one would send the first
// one's progress back when it saves: it refuses in one line instead.
TEST(Headless, ASecondGameOnTheSameDataFolderRefusesToStart) {
    KwTest::TempDir data;
    Engine::FilePreferences(data.Path()).SetInt("LevelNum", 4);
    {
        std::string error;
        auto running = Engine::DataDirectoryLock::Acquire(data.Path(), error);
        ASSERT_TRUE(running) << error;
        PlayResult second = Play(kWinStage1, data.Path());
        EXPECT_EQ(second.Status, 1);
        EXPECT_TRUE(second.Lines.empty());
        EXPECT_EQ(std::count(second.Err.begin(), second.Err.end(), '\n'), 1) << second.Err;
        EXPECT_NE(second.Err.find(data.Path().string()), std::string::npos) << second.Err;
    }
    PlayResult after = Play("frames 2\ndump\n", data.Path());
    ASSERT_EQ(after.Status, 0) << after.Err;
    EXPECT_EQ(after.Lines.back()["level"], 4) << "the refused game stored nothing";
}

TEST(Headless, AMissingStageIsReportedAndAnotherIsPlayed) {
    KwTest::TempDir res, data;
    std::filesystem::copy(KW_RESOURCES_DIR, res.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(res.Path() / "Stages" / "Stage_002.json");
    PlayResult r = Play("frames 2\ndump\n", data.Path(), "--level 2", res.Path().string());
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Lines.back()["state"], "Gaming");
    EXPECT_NE(r.Lines.back()["stage"], "Stages/Stage_002");
    EXPECT_NE(r.Err.find("Stage_002"), std::string::npos) << "the missing file is named";
}

}  // namespace
