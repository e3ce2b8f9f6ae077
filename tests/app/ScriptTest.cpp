/*
 * Play scripts are text with one command a line, and these tests pin how that text becomes
 * commands or an error. ParseScript takes a whole string and gives either the full list of
 * commands or an error with none, while ScriptReader pulls one command per Next from a stream.
 * Both number lines from one and put the source's name and the line in front of an error. An
 * endless stream and an overlong line check that the reader holds little text and stops at its
 * first error.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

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
        "click NextButton\nremote in_ruler 0\nad house loaded\ndump\nquit\n"
        "key escape\nkey r\nfocus lost\nfocus gained\n");
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Commands.size(), 18u);
    EXPECT_EQ(r.Commands[0].Op, ScriptOp::Frames);
    EXPECT_EQ(r.Commands[0].A, 3);
    EXPECT_EQ(r.Commands[1].Line, 4);
    EXPECT_DOUBLE_EQ(r.Commands[1].A, 0.5);
    EXPECT_DOUBLE_EQ(r.Commands[3].A, 10.5);
    EXPECT_EQ(r.Commands[8].Op, ScriptOp::TapRod);
    EXPECT_EQ(r.Commands[9].Text1, "NextButton");
    EXPECT_EQ(r.Commands[10].Text2, "0");
    EXPECT_EQ(r.Commands[13].Op, ScriptOp::Quit);
    EXPECT_EQ(r.Commands[14].Op, ScriptOp::Key);
    EXPECT_EQ(r.Commands[15].Text1, "r");
    EXPECT_EQ(r.Commands[16].Op, ScriptOp::Focus);
    EXPECT_EQ(r.Commands[17].Text1, "gained");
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
        {"key space",
         "s:1: key takes escape, r, u, ctrl+z, h, l, left, right, up, down, enter, pageup, pagedown or a digit 1 to 9"},
        {"key", "s:1:"},
        {"focus away", "s:1: focus takes lost or gained"},
    };
    for (auto& [text, prefix] : cases) {
        auto r = ParseScript(text, "s");
        EXPECT_FALSE(r.Ok()) << text;
        // rfind from position 0 can match only at the start, so this is a starts-with test; most
        // cases pin just the source and line, not the wording.
        EXPECT_EQ(r.Error.rfind(prefix, 0), 0u) << r.Error;
        EXPECT_TRUE(r.Commands.empty());
    }
}

TEST(Script, WindowsLineEndsAndEmptyTextAreFine) {
    // The \r before each \n must not become part of a word or an argument, since dump takes none.
    auto r = ParseScript("frames 1\r\ndump\r\n");
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Commands.size(), 2u);
    EXPECT_TRUE(ParseScript("").Ok());
}

namespace {

// An endless script, "frames 1" over and over, that counts what was taken
// from it: a reader that kept the text would never return.
class EndlessScript : public std::streambuf {
public:
    size_t Taken = 0;

protected:
    int_type underflow() override {
        // Each refill offers the same nine characters, leaving out the array's closing NUL, and
        // end of file is never returned.
        setg(m_line, m_line, m_line + sizeof(m_line) - 1);
        Taken += sizeof(m_line) - 1;
        return traits_type::to_int_type(m_line[0]);
    }

private:
    char m_line[10] = "frames 1\n";
};

}  // namespace

TEST(Script, TheReaderTakesOneLineAtATime) {
    EndlessScript endless;
    std::istream in(&endless);
    ScriptReader reader(in, "endless");
    for (int i = 1; i <= 1000; ++i) {
        auto c = reader.Next();
        ASSERT_TRUE(c) << reader.Error();
        EXPECT_EQ(c->Line, i);
    }
    // A thousand lines are 9000 characters; the limit of 9009 leaves room for one refill ahead.
    EXPECT_LE(endless.Taken, 1001u * 9) << "the reader read ahead of the line it played";
}

TEST(Script, AnOverlongLineIsABadLineAndNotKept) {
    // The second line is the x run with "frames 1" glued to its end, so that tail must not be
    // played as a command of its own.
    std::string text = "frames 1\n" + std::string(100000, 'x') + "frames 1\nframes 2\n";
    std::istringstream in(text);
    ScriptReader reader(in, "s");
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.Error(), "s:2: the line is longer than " + std::to_string(MaxScriptLine) + " characters");
    EXPECT_FALSE(reader.Next()) << "nothing is read after a bad line";
}
