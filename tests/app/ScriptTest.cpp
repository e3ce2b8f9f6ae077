#include <gtest/gtest.h>

#include "app/Script.h"

using namespace App;

TEST(Script, ReadsEveryCommandWithItsLine) {
    auto r = ParseScript(
        "# win the first level\n"
        "frames 3\n"
        "\n"
        "seconds 0.5   # half a second\n"
        "press 540 960\nmove 10.5 20\nrelease 1 2\n"
        "press-rod 0\nmove-rod 1\nrelease-rod 2\ntap-rod 3\n"
        "click NextButton\nremote in_ruler 0\nad house loaded\ndump\nquit");
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Commands.size(), 14u);
    EXPECT_EQ(r.Commands[0].Op, ScriptOp::Frames);
    EXPECT_EQ(r.Commands[0].A, 3);
    EXPECT_EQ(r.Commands[1].Line, 4);
    EXPECT_DOUBLE_EQ(r.Commands[1].A, 0.5);
    EXPECT_DOUBLE_EQ(r.Commands[3].A, 10.5);
    EXPECT_EQ(r.Commands[8].Op, ScriptOp::TapRod);
    EXPECT_EQ(r.Commands[9].Text1, "NextButton");
    EXPECT_EQ(r.Commands[10].Text2, "0");
    EXPECT_EQ(r.Commands[13].Op, ScriptOp::Quit);
}

TEST(Script, ABadLineNamesItsNumberAndPlaysNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frames 2\nfly 3\n", "s:2: unknown command 'fly'"},
        {"frames -1", "s:1:"},
        {"frames 2.5", "s:1:"},
        {"press 1", "s:1:"},
        {"press x y", "s:1:"},
        {"seconds nan", "s:1:"},
        {"tap-rod -1", "s:1:"},
        {"click", "s:1:"},
        {"dump now", "s:1:"},
        {"\n\n\nremote k", "s:4:"},
    };
    for (auto& [text, prefix] : cases) {
        auto r = ParseScript(text, "s");
        EXPECT_FALSE(r.Ok()) << text;
        EXPECT_EQ(r.Error.rfind(prefix, 0), 0u) << r.Error;
        EXPECT_TRUE(r.Commands.empty());
    }
}

TEST(Script, WindowsLineEndsAndEmptyTextAreFine) {
    auto r = ParseScript("frames 1\r\ndump\r\n");
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Commands.size(), 2u);
    EXPECT_TRUE(ParseScript("").Ok());
}
