/*
 * Runs the rating event up to the point where a store page would open. The settings come from
 * settings.json under the resource root and the launcher is a global instance, so the fixture
 * swaps in a temporary folder and a recording launcher and undoes both afterwards. A test writes
 * settings, runs the event, then checks the recorded addresses or the captured log. The last test
 * does without the fixture and parses the shipped settings instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/RateEvent.h"
#include "framework/StoreSettings.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Store.h"
#include "platform/local/LogStoreLauncher.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps the addresses instead of opening them; an empty list shows that nothing would have been
// opened.
struct FakeStoreLauncher : Engine::IStoreLauncher {
    std::vector<std::string> Opened;
    void OpenStorePage(const std::string& address) override { Opened.push_back(address); }
};

// RateEvent::Run is protected: the bus calls it through Handle().
void Rate() {
    RateEvent e;
    static_cast<IEvent&>(e).Handle();
}

class RateEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is global to the process, so it is remembered before the change and put back in
        // TearDown.
        m_previousRoot = Engine::Resources::Root();
        Engine::Resources::SetRoot(m_dir.Path());
        m_launcher = std::make_shared<FakeStoreLauncher>();
        Engine::IStoreLauncher::SetInstance(m_launcher);
    }
    void TearDown() override {
        Engine::IStoreLauncher::SetInstance(nullptr);
        Engine::Resources::SetRoot(m_previousRoot);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the event reads it.
    void WriteSettings(const std::string& text) { std::ofstream(m_dir.Path() / "settings.json") << text; }

    KwTest::TempDir m_dir;
    std::filesystem::path m_previousRoot;
    std::shared_ptr<FakeStoreLauncher> m_launcher;
};

TEST_F(RateEventTest, OpensThePrefixFollowedByThePackageId) {
    WriteSettings(R"({"store": {"addressPrefix": "https://store.example/app?id=", "packageId": "org.example.x"}})");
    Rate();
    EXPECT_EQ(m_launcher->Opened, std::vector<std::string>{"https://store.example/app?id=org.example.x"});
}

TEST_F(RateEventTest, BrokenSettingsAreReportedAndOpenNothing) {
    struct Case {
        const char* Text;  // nullptr: no settings file at all
        const char* Expected;
    };
    // The rows go from no file at all to a value of the wrong type. For a bad key the message must
    // give its full path, section included.
    const Case cases[] = {
        {nullptr, "settings resource is missing"},
        {"{not json", "not valid JSON"},
        {R"({"other": {}})", "no \"store\" section"},
        {R"({"store": {"addressPrefix": "p"}})", "\"store.packageId\""},
        {R"({"store": {"addressPrefix": 3, "packageId": "x"}})", "\"store.addressPrefix\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(missing)");
        // The previous row's file would otherwise still be there for a row that needs it missing.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(m_dir.Path() / "settings.json");
        if (c.Text) WriteSettings(c.Text);
        Engine::ScopedLogCapture log;
        Rate();
        EXPECT_TRUE(log.ContainsSubstring(c.Expected));
        EXPECT_GE(log.Count(Engine::LogLevel::Error), 1u);
        // Opened is not cleared between rows, so a page opened by one row also fails the rows
        // after it.
        EXPECT_TRUE(m_launcher->Opened.empty());
    }
}

TEST_F(RateEventTest, WithoutALauncherItSaysWhatItCouldNotOpen) {
    WriteSettings(R"({"store": {"addressPrefix": "a:", "packageId": "b"}})");
    // The settings are valid here, so the address is still put together, and the warning can show
    // "a:" and "b" joined as "a:b".
    Engine::IStoreLauncher::SetInstance(nullptr);
    Engine::ScopedLogCapture log;
    Rate();
    EXPECT_TRUE(log.ContainsSubstring("a:b"));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
}

TEST(StoreSettings, TheShippedSettingsNameAStorePageAndTheDesktopLauncherOnlyLogsIt) {
    std::ifstream in(std::string(KW_TEST_RESOURCES_DIR) + "/settings.json");
    ASSERT_TRUE(in) << "resources/settings.json is missing";
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto settings = StoreSettings::Parse(text, error);
    ASSERT_TRUE(settings) << error;

    Engine::ScopedLogCapture log;
    Local::LogStoreLauncher().OpenStorePage(settings->PageAddress());
    EXPECT_TRUE(log.Contains("store: would open " + settings->PageAddress()));
}

}  // namespace
