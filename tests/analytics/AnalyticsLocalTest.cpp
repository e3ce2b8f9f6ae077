/*
 * Runs the file-backed analytics service in a real temporary folder: events go out as lines of
 * events.jsonl and remote values come in from remote_config.json. The fixture installs this
 * service over the base's fake, so calls on the wrapper reach the disk; other tests build a log or
 * a remote configuration directly on the same folder. Event checks read the files back and do not
 * trust the writer's own state. Torn lines, a killed writer, an unusable path and broken JSON are
 * set up by hand, and the reload test moves its own clock.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "AnalyticsFixture.h"
#include "platform/local/AnalyticsLocal.h"
#include "platform/local/RemoteConfig.h"
#include "platform/local/SocialLocal.h"
#include "tests/support/TempDir.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Truncates, so a second call replaces the whole text. The temporary stream is closed at the
    // end of the statement, which puts the text in the file before the next line reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AnalyticsLocalTest : public AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        // The clock is fixed so the time can be compared exactly; a fraction of one half has an
        // exact binary form and is not changed by being written and read back.
        Service = std::make_shared<Local::AnalyticsLocal>(Dir.Path(), [] { return 1700000000.5; });
        Engine::Analytics::Install(Service);
    }
    KwTest::TempDir Dir;
    std::shared_ptr<Local::AnalyticsLocal> Service;
};

TEST_F(AnalyticsLocalTest, EveryEventIsOneJsonLineWithItsKindNameValuesAndDimension) {
    auto wrapper = CreateWrapper();
    // The group can be either one, so the expected dimension is taken from the wrapper and not
    // written down.
    const std::string group = wrapper->ABTest->UseALevel.Value() ? "level-a" : "level-b";
    wrapper->DE_ShopSelect(12);
    wrapper->OnProgressionStart(4);
    wrapper->PE_SKinRewardGet(2);
    wrapper->RE_ShopBuySkin(3, 150);

    // The service is still open here: each event must be readable as soon as the call that sent it
    // has returned.
    const auto read = Local::AnalyticsEventLog::ReadLines(Dir.Path() / "events.jsonl");
    EXPECT_EQ(read.Skipped, 0u);
    ASSERT_EQ(read.Events.size(), 4u);
    for (const auto& e : read.Events) {
        EXPECT_EQ(e["time"], 1700000000.5);
        EXPECT_EQ(e["dimensions"]["01"], group);
    }
    EXPECT_EQ(read.Events[0]["kind"], "design");
    EXPECT_EQ(read.Events[0]["name"], "homepage:shop:skin_12");
    EXPECT_EQ(read.Events[1]["kind"], "progression");
    EXPECT_EQ(read.Events[1]["values"]["status"], "start");
    EXPECT_EQ(read.Events[1]["values"]["progression"], nlohmann::json({"game", "level", "4"}));
    EXPECT_EQ(read.Events[2]["values"]["progression"], nlohmann::json({"SkinGet_page", "2"}));
    EXPECT_EQ(read.Events[3]["kind"], "resource");
    EXPECT_EQ(
        read.Events[3]["values"],
        nlohmann::json(
            {{"flow", "sink"}, {"currency", "gold"}, {"amount", 150.0}, {"itemType", "skin"}, {"itemId", "skin_3"}}));
}

TEST_F(AnalyticsLocalTest, ATornTailIsSkippedThenCutAwayWhenTheLogIsOpenedAgain) {
    const auto file = Dir.Path() / "events.jsonl";
    {
        // The inner scope closes this log before the torn piece is added behind its back.
        Local::AnalyticsEventLog log(Dir.Path());
        log.Append("design", "a", nlohmann::json::object(), nlohmann::json::object());
    }
    // What a writer cut off in the middle of a line leaves behind.
    std::ofstream(file, std::ios::binary | std::ios::app) << "{\"time\":1,\"kind\":\"des";
    // Reading only skips the piece and leaves the file alone; the cut is made by the writer below.
    auto read = Local::AnalyticsEventLog::ReadLines(file);
    EXPECT_EQ(read.Events.size(), 1u);
    EXPECT_EQ(read.Skipped, 1u);

    Local::AnalyticsEventLog log(Dir.Path());
    // If the piece were left in place, this event would be joined to it on one line and both would
    // be unreadable. With the cut, the file holds a and b and nothing is skipped.
    ASSERT_TRUE(log.Append("design", "b", nlohmann::json::object(), nlohmann::json::object()));
    read = Local::AnalyticsEventLog::ReadLines(file);
    ASSERT_EQ(read.Events.size(), 2u);
    EXPECT_EQ(read.Events[1]["name"], "b");
    EXPECT_EQ(read.Skipped, 0u) << "the piece was never a whole event and is gone";
}

// Children append as fast as they can and are killed at random moments;
// whatever instant the kill lands on, the file holds whole lines only.
TEST_F(AnalyticsLocalTest, AKilledWriterLeavesOnlyWholeLines) {
    const auto file = Dir.Path() / "events.jsonl";
    // The rounds wait 2, 5, 8 and 11 milliseconds after the first line before the kill, so it
    // lands at different points. All of them write to the same folder, so each child also opens
    // what the last one left.
    for (int round = 0; round < 4; ++round) {
        // The child says when its first line is out, so a slow machine cannot
        // kill it before it has written anything.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Local::AnalyticsEventLog log(Dir.Path());
            // The padding makes every line over 3000 bytes long, which gives the kill a better
            // chance of landing inside a write.
            const nlohmann::json values = {{"padding", std::string(3000, 'x')}};
            // The loop has no exit, so the child never returns into gtest and runs no destructors;
            // the kill is its only end.
            for (int i = 0;; ++i) {
                log.Append("design", "event_" + std::to_string(i), values, nlohmann::json::object());
                if (i == 0) {
                    const char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        // Blocks until the child has written its first line. The parent has closed its own write
        // end, so if the child dies early the read returns 0 and the test fails instead of
        // hanging.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(2000 + round * 3000);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that the old writer is gone before the next round opens
        // the same log.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    // The kill may cut the last write short (the kernel can stop a write of
    // more than a page for a dying process); readers ignore that piece, and
    // the next run's log cuts it away before it writes.
    // The children write fast enough to reach the rotation, so what they
    // wrote is in the previous file and the current one together.
    const auto previous = Dir.Path() / Local::AnalyticsEventLog::PreviousFileName;
    auto readBoth = [&] {
        // The previous file is read first so that the joined list stays in the order of writing
        // and its last entry is the newest event.
        auto both = Local::AnalyticsEventLog::ReadLines(previous);
        auto current = Local::AnalyticsEventLog::ReadLines(file);
        both.Skipped += current.Skipped;
        for (auto& e : current.Events) both.Events.push_back(std::move(e));
        return both;
    };
    EXPECT_GT(readBoth().Events.size(), 0u);
    {
        // Plays the next run of the game: opening the log and appending must clear away whatever
        // piece the last kill left.
        Local::AnalyticsEventLog next(Dir.Path());
        ASSERT_TRUE(next.Append("design", "after", nlohmann::json::object(), nlohmann::json::object()));
    }
    const auto read = readBoth();
    // At least one event from the children besides the one just added, so the clean-up did not
    // throw their lines away.
    EXPECT_GT(read.Events.size(), 1u);
    EXPECT_EQ(Local::AnalyticsEventLog::ReadLines(file).Skipped, 0u);
    EXPECT_EQ(read.Events.back()["name"], "after");
    const std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty());
    // The newline is what marks a line as finished, so a file ending in anything else would hold a
    // torn one.
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(AnalyticsLocalTest, AnUnwritableLogIsReportedOnceAndTheGameCarriesOn) {
    std::filesystem::create_directory(Dir.Path() / "events.jsonl");  // a directory in the file's place
    Engine::ScopedLogCapture log;
    auto wrapper = CreateWrapper();
    for (int i = 0; i < 10; ++i) wrapper->OnProgressionStart(i);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring("events.jsonl"));
    // Each of the ten lost events is counted, although only the first failure is written to the
    // log.
    EXPECT_EQ(Service->Events().Failed(), 10u);
}

// A link planted where the log goes must not make the game write outside
// its folder: it is set aside like a broken file and a fresh log begins.
TEST_F(AnalyticsLocalTest, APlantedLinkIsSetAsideAndNeverWrittenThrough) {
    KwTest::TempDir outside("knotwork-outside");
    const auto target = outside.Path() / "victim.txt";
    WriteFile(target, "precious\n");
    const auto file = Dir.Path() / "events.jsonl";
    std::filesystem::create_symlink(target, file);

    Engine::ScopedLogCapture captured;
    Local::AnalyticsEventLog log(Dir.Path());
    // The append must succeed in a new file at the old path, so setting the link aside costs no
    // event.
    ASSERT_TRUE(log.Append("design", "a", nlohmann::json::object(), nlohmann::json::object()));
    EXPECT_EQ(ReadFile(target), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    // The link itself was renamed and is still a link; its target was neither moved nor changed.
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.Path() / "events.jsonl.corrupt-1"));
    EXPECT_EQ(captured.Count(Engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(captured.ContainsSubstring("events.jsonl is a link"));
    const auto read = Local::AnalyticsEventLog::ReadLines(file);
    ASSERT_EQ(read.Events.size(), 1u);
    EXPECT_EQ(read.Events[0]["name"], "a");
}

// The log keeps at most the current file and one before it, each near 1 MB,
// and no event is split between them.
TEST_F(AnalyticsLocalTest, TheLogRotatesAtOneMegabyteKeepingOnePreviousFile) {
    const auto file = Dir.Path() / "events.jsonl";
    const auto previous = Dir.Path() / "events.jsonl.1";
    const nlohmann::json big = {{"pad", std::string(10000, 'x')}};
    Local::AnalyticsEventLog log(Dir.Path());
    const int events = 350;  // about 3.5 MB: two rotations
    for (int i = 0; i < events; ++i)
        ASSERT_TRUE(log.Append("design", std::to_string(i), big, nlohmann::json::object()));
    ASSERT_TRUE(std::filesystem::exists(previous));
    EXPECT_LE(std::filesystem::file_size(file), Local::AnalyticsEventLog::RotateBytes);
    EXPECT_LE(std::filesystem::file_size(previous), Local::AnalyticsEventLog::RotateBytes);
    // One event is a little over 10000 bytes, and the log rotates when the next one would not fit.
    // The previous file therefore ends within about one event of the limit, and 20000 leaves room
    // for that.
    EXPECT_GT(std::filesystem::file_size(previous), Local::AnalyticsEventLog::RotateBytes - 20000);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "events.jsonl.2"));

    const auto older = Local::AnalyticsEventLog::ReadLines(previous);
    const auto newer = Local::AnalyticsEventLog::ReadLines(file);
    EXPECT_EQ(older.Skipped + newer.Skipped, 0u);
    // Checked with ASSERT because front() and back() are used on both lists below. The names are
    // the loop's numbers, so the last one in the older file plus one must be the first in the
    // newer.
    ASSERT_FALSE(older.Events.empty());
    ASSERT_FALSE(newer.Events.empty());
    // The two files hold the latest events, in order, without a gap.
    EXPECT_EQ(std::stoi(older.Events.back()["name"].get<std::string>()) + 1,
              std::stoi(newer.Events.front()["name"].get<std::string>()));
    EXPECT_EQ(newer.Events.back()["name"], std::to_string(events - 1));

    // A new run goes on in the same file and rotates on the same rule.
    Local::AnalyticsEventLog again(Dir.Path());
    ASSERT_TRUE(again.Append("design", "next", big, nlohmann::json::object()));
    EXPECT_LE(std::filesystem::file_size(file), Local::AnalyticsEventLog::RotateBytes);
}

TEST_F(AnalyticsLocalTest, RemoteValuesComeFromTheFileAndOverridesWinThroughTheWrapper) {
    WriteFile(Dir.Path() / "remote_config.json",
              R"({"in_startlv": 5, "skip_lv": " 7 ", "in_played": "2.5", "show_ad": "0", "in_ruler": true})");
    // The file is written first and the service made anew, so the values are there from its first
    // look.
    Service = std::make_shared<Local::AnalyticsLocal>(Dir.Path());
    Engine::Analytics::Install(Service);
    CreateWrapper();
    Engine::ScopedLogCapture log;
    EXPECT_EQ(GAWrapper::InterstitialStartLevel(), 5);
    // A number inside a text is accepted with spaces around it: " 7 " gives 7, while "2.5" is
    // refused as a whole and not cut down to 2.
    EXPECT_EQ(GAWrapper::SkipStartLevel(), 7);
    EXPECT_FALSE(GAWrapper::ShowAd());
    EXPECT_EQ(GAWrapper::InterstitialInterval(), 25);  // not in the file
    EXPECT_EQ(GAWrapper::InterstitialLevel(), 1);      // "2.5": default, with a warning
    EXPECT_EQ(GAWrapper::InterstitialRuler(), 1);      // true is not an integer either
    EXPECT_TRUE(log.ContainsSubstring("\"in_played\" has the value \"2.5\""));
    EXPECT_TRUE(log.ContainsSubstring("\"in_ruler\" has the value \"true\""));

    std::string key, value, error;
    ASSERT_TRUE(Local::RemoteConfig::ParseOverride("in_startlv=9", key, value, error));
    Service->Remote().ApplyOverrides({{key, value}});
    EXPECT_EQ(GAWrapper::InterstitialStartLevel(), 9);
    // An empty answer means the command was accepted; otherwise the answer is the reason for the
    // refusal.
    EXPECT_EQ(Service->Remote().RunScriptCommand("remote show_ad 1"), "");
    EXPECT_TRUE(GAWrapper::ShowAd());
    // Removing the override uncovers the file's value again, so 9 goes back to 5.
    Service->Remote().ClearOverride("in_startlv");
    EXPECT_EQ(GAWrapper::InterstitialStartLevel(), 5);
}

TEST_F(AnalyticsLocalTest, BadOverridesAndScriptLinesAreRejectedWithAReason) {
    std::string key, value, error;
    EXPECT_FALSE(Local::RemoteConfig::ParseOverride("in_startlv", key, value, error));
    EXPECT_NE(error.find("KEY=VALUE"), std::string::npos);
    EXPECT_FALSE(Local::RemoteConfig::ParseOverride("=3", key, value, error));
    EXPECT_NE(error.find("key is empty"), std::string::npos);
    // Only the first equals sign divides key from value, so a value may contain more of them.
    ASSERT_TRUE(Local::RemoteConfig::ParseOverride("a=b=c", key, value, error));
    EXPECT_EQ(key, "a");
    EXPECT_EQ(value, "b=c");
    EXPECT_NE(Service->Remote().RunScriptCommand("remote show_ad"), "");
    // The command word has to match in full; beginning with the right letters is not enough.
    EXPECT_NE(Service->Remote().RunScriptCommand("remotex a 1"), "");
    // Any run of spaces counts as one separator, and spaces at the ends are ignored.
    EXPECT_EQ(Service->Remote().RunScriptCommand("  remote   skip_lv   12  "), "");
    EXPECT_EQ(Service->Remote().Get("skip_lv"), "12");
}

TEST_F(AnalyticsLocalTest, TheFileIsReloadedWhenItChangesAtMostOncePerInterval) {
    auto now = std::chrono::steady_clock::time_point{};
    // The clock reads the local variable, so time stands still until the test adds to it and no
    // real waiting is needed.
    Local::RemoteConfig remote(Dir.Path(), [&] { return now; });
    int changes = 0;
    remote.SetChangedHandler([&] { ++changes; });
    // This first look finds no file and starts the interval that the next read runs into.
    EXPECT_EQ(remote.Get("skip_lv"), std::nullopt);

    WriteFile(Dir.Path() / "remote_config.json", R"({"skip_lv": "4"})");
    EXPECT_EQ(remote.Get("skip_lv"), std::nullopt) << "looked at the file before the interval passed";
    now += std::chrono::milliseconds(1001);
    EXPECT_EQ(remote.Get("skip_lv"), "4");
    EXPECT_EQ(changes, 1);

    // The new text is one byte longer, so the file differs in size even if both writes get the
    // same timestamp.
    WriteFile(Dir.Path() / "remote_config.json", R"({"skip_lv": "44"})");
    now += std::chrono::milliseconds(1001);
    EXPECT_EQ(remote.Get("skip_lv"), "44");

    Engine::ScopedLogCapture log;
    WriteFile(Dir.Path() / "remote_config.json", R"({"skip_lv": )");
    now += std::chrono::milliseconds(1001);
    // A broken file takes the old values with it: 44 is not kept, and the caller is back to its
    // own default.
    EXPECT_EQ(remote.Get("skip_lv"), std::nullopt);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.ContainsSubstring("remote_config.json"));
    now += std::chrono::milliseconds(1001);
    remote.Get("skip_lv");
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u) << "an unchanged broken file is reported once";

    std::filesystem::remove(Dir.Path() / "remote_config.json");
    WriteFile(Dir.Path() / "remote_config.json", R"({"skip_lv": 6})");
    // Reload looks at once without waiting for the interval. The bare number 6 is handed out as
    // the text "6".
    EXPECT_TRUE(remote.Reload());
    EXPECT_EQ(remote.Get("skip_lv"), "6");
}

TEST_F(AnalyticsLocalTest, AChangedFileIsAnnouncedToTheWrapperOnTheNextFrame) {
    CreateWrapper();
    Step();
    // With an interval of zero every read looks at the file, so the new value is seen without
    // waiting.
    Service->Remote().SetCheckInterval(std::chrono::milliseconds(0));
    WriteFile(Dir.Path() / "remote_config.json", R"({"skip_lv": "8"})");
    EXPECT_EQ(GAWrapper::SkipStartLevel(), 8);
    // The read above already returned 8, but the announcement has to wait for a frame. Capturing
    // starts after the read, so the line must come from the step.
    Engine::ScopedLogCapture log;
    Step();
    EXPECT_TRUE(log.Contains("onCommandCenterUpdate"));
}

TEST(SocialLocalTest, StartAndActivationAreLoggedAndTheAppIdComesFromTheSettings) {
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    const std::string appId = Local::SocialLocal::LoadAppId();
    EXPECT_FALSE(appId.empty());
    Local::SocialLocal social(appId);
    Engine::ScopedLogCapture log;
    bool called = false;
    // The completion runs before Init returns, with no world and no frame involved, and a null
    // second handler is accepted.
    social.Init([&] { called = true; }, nullptr);
    social.ActivateApp();
    EXPECT_TRUE(called);
    EXPECT_TRUE(social.IsInitialized());
    EXPECT_TRUE(log.ContainsSubstring(appId));
    EXPECT_TRUE(log.ContainsSubstring("app activated"));
}

}  // namespace
