/*
 * Checks how DataDirectory picks and creates the data folder, and how DataDirectoryLock keeps it
 * to one holder. Cases that fall through to the environment pass it in as a struct, so their
 * result does not hang on the variables of the running process. Folders are made under a temporary
 * one, and failures are judged by the text left in the error.
 */
#include "platform/engine/DataDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::DataDirectory;
using Engine::DataDirectoryEnvironment;

TEST(DataDirectory, ChoosesOverrideThenXdgThenHomeAndCreatesIt) {
    KwTest::TempDir tmp("knotwork-datadir");
    const std::string root = tmp.Path().string();
    struct Case {
        const char* Name;
        // nullopt means no folder was asked for, so the environment decides.
        std::optional<fs::path> Override;
        DataDirectoryEnvironment Env;
        fs::path Expected;
    };
    // The fallback cases use separate homes (home, home2, home3), so a folder created by an
    // earlier case cannot satisfy the directory check of a later one.
    const std::vector<Case> cases = {
        {"override wins",
         tmp.Path() / "given" / "deep",
         {root + "/xdg", root + "/home"},
         tmp.Path() / "given" / "deep"},
        {"xdg", std::nullopt, {root + "/xdg", root + "/home"}, tmp.Path() / "xdg" / "knotwork"},
        {"xdg unset", std::nullopt, {std::nullopt, root + "/home"}, tmp.Path() / "home" / ".local/share/knotwork"},
        {"xdg empty", std::nullopt, {"", root + "/home2"}, tmp.Path() / "home2" / ".local/share/knotwork"},
        {"xdg relative is ignored",
         std::nullopt,
         {"relative/dir", root + "/home3"},
         tmp.Path() / "home3" / ".local/share/knotwork"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto result = DataDirectory(c.Override, c.Env);
        ASSERT_TRUE(result.Ok()) << result.Error;
        EXPECT_EQ(result.Path, c.Expected);
        EXPECT_TRUE(fs::is_directory(c.Expected));
    }
}

TEST(DataDirectory, ReportsWhatCannotBeUsed) {
    KwTest::TempDir tmp("knotwork-datadir");
    const fs::path file = tmp.Path() / "a-file";
    std::ofstream(file) << "x";

    // A regular file stands where a parent folder is needed, so sub cannot be created.
    auto blocked = DataDirectory(file / "sub");
    EXPECT_FALSE(blocked.Ok());
    EXPECT_NE(blocked.Error.find((file / "sub").string()), std::string::npos) << blocked.Error;

    auto notDir = DataDirectory(file);
    EXPECT_FALSE(notDir.Ok());
    EXPECT_NE(notDir.Error.find("not a directory"), std::string::npos) << notDir.Error;

    // With no override, no XDG value and an empty home there is no candidate left, and the error
    // has to name the option that supplies one.
    auto nowhere = DataDirectory(std::nullopt, DataDirectoryEnvironment{std::nullopt, ""});
    EXPECT_FALSE(nowhere.Ok());
    EXPECT_NE(nowhere.Error.find("--data-dir"), std::string::npos) << nowhere.Error;
}

}  // namespace

namespace {

// One game at a time on a data folder: a second hold is refused with the
// folder's name until the first lets go.
TEST(DataDirectory, OneGameAtATimeHoldsTheFolder) {
    KwTest::TempDir tmp("knotwork-datadir");
    std::string error;
    auto first = Engine::DataDirectoryLock::Acquire(tmp.Path(), error);
    ASSERT_TRUE(first) << error;
    auto second = Engine::DataDirectoryLock::Acquire(tmp.Path(), error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find(tmp.Path().string() + " is in use by another game"), std::string::npos) << error;
    // Resetting the handle is what lets go of the folder; while it is held, the last Acquire would
    // be refused.
    first.reset();
    error.clear();
    EXPECT_TRUE(Engine::DataDirectoryLock::Acquire(tmp.Path(), error)) << error;
}

}  // namespace
