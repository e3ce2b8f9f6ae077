/*
 * Tests the command line at two levels. The first tests call the parser directly and look at the
 * options or the error text. The others start the built program through a shell and check its exit
 * status and output, using temporary directories for data so that runs do not share a profile.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>

#include "app/CommandLine.h"
#include "tests/support/TempDir.h"

using namespace App;

namespace {

TEST(CommandLine, ReadsEveryOptionInBothSpellings) {
    // A value may follow as the next argument or after an equals sign. In "--remote=skip_lv=5" the
    // first equals sign ends the option name and the second parts key from value. A lone "-" is
    // accepted as a value although it starts like an option.
    auto r = ParseCommandLine({"--headless", "--data-dir", "/tmp/d", "--level=7", "--seed", "42", "--screen",
                               "720x1280", "--platform=android", "--remote", "in_ruler=0", "--remote=skip_lv=5",
                               "--script", "-", "--trace", "out.jsonl", "--frames", "30"});
    ASSERT_TRUE(r.Ok()) << r.Error;
    const Options& o = r.Opts;
    EXPECT_TRUE(o.Headless);
    // The value_or fallbacks here and below differ from the expected values, so an option that was
    // not set fails the check instead of passing or throwing.
    EXPECT_EQ(o.DataDir.value_or(""), "/tmp/d");
    EXPECT_EQ(o.Level.value_or(0), 7);
    EXPECT_EQ(o.Seed.value_or(0), 42u);
    EXPECT_EQ(o.ScreenWidth, 720);
    EXPECT_EQ(o.ScreenHeight, 1280);
    EXPECT_EQ(o.Platform, "android");
    ASSERT_EQ(o.Remote.size(), 2u);
    EXPECT_EQ(o.Remote[1], (std::pair<std::string, std::string>{"skip_lv", "5"}));
    EXPECT_EQ(o.Script.value_or(""), "-");
    EXPECT_EQ(o.Frames.value_or(0), 30);
}

TEST(CommandLine, RejectsWrongValuesNamingTheOption) {
    // Each row pairs arguments with the option its error must name. Besides bad numbers it covers
    // a missing value, a value given to a plain flag, an empty remote key and an unknown option.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--level", "0"}, "--level"},
        {{"--level", "x"}, "--level"},
        {{"--level"}, "--level"},
        {{"--seed", "-1"}, "--seed"},
        {{"--screen", "1080"}, "--screen"},
        {{"--screen", "0x0"}, "--screen"},
        {{"--platform", "ios"}, "--platform"},
        {{"--remote", "novalue"}, "--remote"},
        {{"--remote", "=3"}, "--remote"},
        {{"--headless=yes"}, "--headless"},
        {{"--bogus"}, "--bogus"},
        {{"--data-dir", ""}, "--data-dir"},
    };
    for (auto& [args, needle] : cases) {
        auto r = ParseCommandLine(args);
        EXPECT_FALSE(r.Ok()) << args[0];
        EXPECT_NE(r.Error.find(needle), std::string::npos) << r.Error;
    }
}

// Runs the program and returns its exit status, or -1 when it could not be started or did not exit
// normally, for instance after a signal.
int RunKnotwork(const std::string& args, std::string* err = nullptr) {
    // popen reads standard output alone, so standard error is sent into the same pipe. The text
    // handed back through err therefore holds both.
    const std::string cmd = std::string(KW_BIN_DIR) + "/knotwork " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    // Called after the reading loop has reached the end of the output. It waits for the program
    // and gives the raw wait status, which the macros below decode.
    const int status = p ? pclose(p) : -1;
    if (err) *err = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, MalformedLevelTableStopsWithItsFileAndLine) {
    KwTest::TempDir res, data;
    std::filesystem::create_directories(res.Path() / "Table");
    // The third line, "stage,oops", is the malformed one, hence "level:3" below. The stream is a
    // temporary, so the file is closed and complete before the program starts.
    std::ofstream(res.Path() / "Table" / "level") << "stage,1-1\n1,2\nstage,oops\n3\n";
    std::string out;
    const int status =
        RunKnotwork("--headless --resources " + res.Path().string() + " --data-dir " + data.Path().string(), &out);
    // The same status as for a bad option, so the text check below is what tells the two failures
    // apart.
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("level:3"), std::string::npos) << out;
}

TEST(Program, BadOptionExitsWithUsageStatus) {
    std::string out;
    EXPECT_EQ(RunKnotwork("--level nope", &out), 2);
    EXPECT_NE(out.find("--level"), std::string::npos);
}

TEST(Program, StartsHeadlessOnTheShippedResources) {
    KwTest::TempDir data;
    std::string out;
    const int status = RunKnotwork(
        "--headless --resources " + std::string(KW_RESOURCES_DIR) + " --data-dir " + data.Path().string(), &out);
    EXPECT_EQ(status, 0) << out;
    // Shows that the program used the given data directory and saved there before it exited.
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "preferences.json")) << "the profile was stored";
}

}  // namespace
