/*
 * Exercises the preference store against real files in temporary folders: values go in through
 * SetInt and SetString, reach the disk on Flush or when the store is destroyed, and are read back
 * by another store on the same folder. The tests also plant broken files, leftover temporaries and
 * unwritable folders, then check both the bytes on disk and the captured log. Parse and Serialize
 * are also tested on their own, without files. Timing matters: a broken file found on open is
 * moved aside, whereas an obstacle that appears after opening makes Flush fail.
 */
#include "platform/engine/FilePreferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::FilePreferences;
using Engine::LogLevel;
using Engine::PreferenceEntries;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class FilePreferencesTest : public ::testing::Test {
protected:
    // Each call builds a new store on the same folder, so opening again stands for a restart of
    // the game: only what reached the disk can be seen.
    std::unique_ptr<FilePreferences> Open() { return std::make_unique<FilePreferences>(m_dir.Path()); }
    fs::path FilePath() const { return m_dir.Path() / "preferences.json"; }
    // Where the store puts the nth unreadable file. Numbering starts at 1 and goes on to the next
    // free number.
    fs::path Aside(int n) const { return m_dir.Path() / ("preferences.json.corrupt-" + std::to_string(n)); }
    std::vector<std::string> DirectoryNames() const {
        std::vector<std::string> names;
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        for (const auto& e : fs::directory_iterator(m_dir.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    KwTest::TempDir m_dir{"knotwork-prefs"};
    // Captures log lines for the whole test, so a test that loops over cases has to clear it
    // before each one.
    Engine::ScopedLogCapture m_log;
};

// Every kind of byte string the game could hand the store must come back
// exactly after a restart, whatever JSON can or cannot hold directly.
TEST_F(FilePreferencesTest, EntriesSurviveReopenByteForByte) {
    // Strings with an embedded NUL need the explicit length, or the literal would end at the first
    // zero byte. Several values are not valid UTF-8 and so cannot stand in a JSON string as they
    // are.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"UserName", ""},
        {"Quotes", "say \"hi\" \\ back\\"},
        {"Lines", "one\ntwo\r\nthree\t"},
        {"Controls", std::string("\x01\x1f\x7f", 3)},
        {"Nul", std::string("a\0b\0", 4)},
        {"Latin1", "caf\xe9"},
        {"Lone continuation", "\x80"},
        {"Overlong slash", "\xc0\xaf"},
        {"Surrogate half", "\xed\xa0\x80"},
        {"Cut sequence", "ab\xe2\x82"},
        {"Emoji", "\xf0\x9f\xa7\xb6 knot"},
        {"UnlockedSkin", "3|10|-1"},
        {std::string("key\xff", 4), "value under a key that is not text"},
        {"", "empty key"},
    };
    const std::vector<std::pair<std::string, int32_t>> ints = {
        {"LevelNum", 1}, {"Min", INT32_MIN}, {"Max", INT32_MAX}, {"Neg", -1}, {"Zero", 0}, {"\xfe\xfe", 7},
    };
    {
        auto store = Open();
        for (const auto& [k, v] : strings) store->SetString(k, v);
        for (const auto& [k, v] : ints) store->SetInt(k, v);
        // A key has one type at a time: the later SetString must remove the integer, so GetInt
        // after the reopen gives its default, -9.
        store->SetInt("Retyped", 5);
        store->SetString("Retyped", "now a string");
        store->SetInt("Gone", 3);
        store->DeleteKey("Gone");
        ASSERT_TRUE(store->Flush());
    }
    auto reopened = Open();
    // The fallback differs from every stored value, so a lost key cannot pass for a kept one, not
    // even the empty string.
    for (const auto& [k, v] : strings) EXPECT_EQ(reopened->GetString(k, "default"), v) << "key " << k;
    for (const auto& [k, v] : ints) EXPECT_EQ(reopened->GetInt(k, 42), v) << "key " << k;
    EXPECT_EQ(reopened->GetString("Retyped", ""), "now a string");
    EXPECT_EQ(reopened->GetInt("Retyped", -9), -9);
    EXPECT_FALSE(reopened->HasKey("Gone"));
    EXPECT_EQ(m_log.Count(LogLevel::Warning) + m_log.Count(LogLevel::Error), 0u);

    // The file is JSON a person can read: text stays text.
    const std::string text = ReadBytes(FilePath());
    EXPECT_NE(text.find("\"UnlockedSkin\": \"3|10|-1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"format\": 1"), std::string::npos) << text;
}

TEST_F(FilePreferencesTest, AFrameOfWritesIsOneFileWriteAndNoChangeIsNone) {
    auto store = Open();
    // A hundred sets on two keys before one Flush must cost a single write that holds the last
    // values, 49 and n49.
    for (int i = 0; i < 50; ++i) {
        store->SetInt("Score", i);
        store->SetString("UserName", "n" + std::to_string(i));
    }
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->WriteCount(), 1u);
    // The inode is kept as a second witness beside WriteCount: a file swapped for a new one would
    // normally show another number.
    struct stat before {};
    ASSERT_EQ(::stat(FilePath().c_str(), &before), 0);

    // Frames that change nothing, or write back what is already stored (as
    // attributes do when they load), leave the file alone.
    ASSERT_TRUE(store->Flush());
    // These repeat the values left by the last turn of the loop, and the delete names a key that
    // does not exist, so nothing counts as a change.
    store->SetInt("Score", 49);
    store->SetString("UserName", "n49");
    store->DeleteKey("NeverThere");
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->WriteCount(), 1u);
    struct stat after {};
    ASSERT_EQ(::stat(FilePath().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    store->SetInt("Score", 50);
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(store->WriteCount(), 2u);
    EXPECT_EQ(Open()->GetInt("Score", 0), 50);
}

TEST_F(FilePreferencesTest, ClosingTheStoreSavesWhatIsStillPending) {
    // The temporary store dies at the end of this statement without a Flush, so its destructor has
    // to do the saving.
    Open()->SetInt("Coins", 12);
    EXPECT_EQ(Open()->GetInt("Coins", 0), 12);
}

TEST_F(FilePreferencesTest, UnreadableFileIsKeptAsideReportedAndDefaultsUsed) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Reason;  // part of the warning that says what is wrong
    };
    // A well-formed file with LevelNum 7. Cut in half or followed by an extra brace it must be
    // refused as a whole, so the reads below give the defaults and not 7 or Ann.
    const std::string good = "{\"format\": 1, \"int\": {\"LevelNum\": 7}, \"string\": {\"UserName\": \"Ann\"}}";
    // In the out of range case 2147483648 is INT32_MAX + 1, the smallest positive value that does
    // not fit.
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"not json", "LevelNum=7", "not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"trailing garbage", good + "}", "not valid JSON"},
        {"array", "[1,2]", "not an object"},
        {"no format", "{\"int\": {}}", "\"format\" member is missing"},
        {"newer format", "{\"format\": 2}", "format 2"},
        {"string as int", "{\"format\":1,\"int\":{\"LevelNum\":\"7\"}}", "\"LevelNum\""},
        {"fraction", "{\"format\":1,\"int\":{\"Score\":1.5}}", "\"Score\""},
        {"out of range", "{\"format\":1,\"int\":{\"Score\":2147483648}}", "32-bit"},
        {"int as string", "{\"format\":1,\"string\":{\"UserName\":3}}", "\"UserName\""},
        {"nested", "{\"format\":1,\"int\":{\"a\":{\"b\":1}}}", "\"a\""},
        {"null", "{\"format\":1,\"string\":{\"UserName\":null}}", "null"},
        {"unknown member", "{\"format\":1,\"ints\":{}}", "\"ints\""},
        {"key twice", "{\"format\":1,\"int\":{\"Coins\":1,\"Coins\":2}}", "\"Coins\" is given twice"},
        {"int and string", "{\"format\":1,\"int\":{\"k\":1},\"string\":{\"k\":\"1\"}}", "\"k\" is given twice"},
        {"bad hex", "{\"format\":1,\"string_hex\":{\"6g\":\"00\"}}", "not hex"},
        {"raw invalid utf-8", "{\"format\":1,\"string\":{\"k\":\"\xff\"}}", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        KwTest::TempDir dir("knotwork-prefs-corrupt");
        const fs::path file = dir.Path() / "preferences.json";
        const fs::path aside = dir.Path() / "preferences.json.corrupt-1";
        WriteBytes(file, c.Bytes);
        // The fixture's log outlives the case; without this the count of one warning would fail
        // from the second case on.
        m_log.Clear();

        FilePreferences store(dir.Path());
        EXPECT_EQ(store.GetInt("LevelNum", 1), 1);
        EXPECT_EQ(store.GetString("UserName", "dflt"), "dflt");
        // Refusal is all or nothing: entries read before the bad one, such as the first of two
        // equal keys, must not remain.
        EXPECT_TRUE(store.Entries().Ints.empty() && store.Entries().Strings.empty());
        // This stops the test on failure because the next line takes the last log line, which must
        // exist.
        ASSERT_EQ(m_log.Count(LogLevel::Warning), 1u);
        const std::string& warning = m_log.Lines().back().Text;
        EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(aside.string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.Reason), std::string::npos) << warning;
        EXPECT_EQ(ReadBytes(aside), c.Bytes);
        // The broken file is moved and not copied, so its old name is free until the next save.
        EXPECT_FALSE(fs::exists(file));

        // The fresh file written later does not touch the one kept aside.
        store.SetInt("LevelNum", 2);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadBytes(aside), c.Bytes);
        EXPECT_EQ(FilePreferences(dir.Path()).GetInt("LevelNum", 0), 2);
    }
}

TEST_F(FilePreferencesTest, ADirectoryInPlaceOfTheFileAndEarlierCorruptCopiesAreKept) {
    // With number 1 taken, the store has to use 2 and must not overwrite the older copy.
    WriteBytes(Aside(1), "older broken copy");
    // A non-empty folder under the file's name cannot be read as a file or replaced by one, so it
    // has to be moved aside with its contents.
    fs::create_directory(FilePath());
    WriteBytes(FilePath() / "inside", "x");

    auto store = Open();
    EXPECT_EQ(ReadBytes(Aside(1)), "older broken copy");
    EXPECT_TRUE(fs::is_directory(Aside(2)));
    EXPECT_EQ(ReadBytes(Aside(2) / "inside"), "x");
    EXPECT_TRUE(m_log.ContainsSubstring(Aside(2).string()));
    store->SetInt("LevelNum", 3);
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(Open()->GetInt("LevelNum", 0), 3);
}

TEST_F(FilePreferencesTest, TemporariesOfAKilledWriterAreRemovedOnOpen) {
    {
        auto store = Open();
        store->SetInt("LevelNum", 4);
        ASSERT_TRUE(store->Flush());
    }
    // Half a document under a temporary name, as a writer killed while saving would leave it. It
    // must be removed without being read: LevelNum still comes from the finished file.
    WriteBytes(m_dir.Path() / "preferences.json.tmp-99999", "{\"format\":1,\"int\":{\"Lev");
    // Cleaning up goes by name, so a file that is not one of the store's temporaries has to stay.
    WriteBytes(m_dir.Path() / "other.txt", "not ours");
    auto store = Open();
    EXPECT_EQ(store->GetInt("LevelNum", 0), 4);
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"other.txt", "preferences.json"}));
    EXPECT_EQ(m_log.Count(LogLevel::Warning), 0u);
}

// A write that does not reach the disk must never be reported as done, must
// keep the data, and must be tried again until it works.
TEST_F(FilePreferencesTest, FailedWriteIsReportedKeptAndRetried) {
    struct Case {
        const char* Name;
        bool NeedsNonRoot;
        // Break runs after the store has opened and makes saving impossible; Repair undoes just
        // that, so the same store can be seen to recover.
        std::function<void(const fs::path& dir)> Break;
        std::function<void(const fs::path& dir)> Repair;
    };
    const std::vector<Case> cases = {
        {"data directory removed", false, [](const fs::path& d) { fs::remove_all(d); },
         [](const fs::path& d) { fs::create_directory(d); }},
        {"directory in place of the file", false,
         [](const fs::path& d) {
             fs::create_directory(d / "preferences.json");
             WriteBytes(d / "preferences.json" / "x", "x");
         },
         [](const fs::path& d) { fs::remove_all(d / "preferences.json"); }},
        {"read-only directory", true,
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The permission bits do not stop root, so this case could not produce the failure it
        // waits for.
        if (c.NeedsNonRoot && ::geteuid() == 0) continue;  // root writes anyway
        KwTest::TempDir parent("knotwork-prefs-fail");
        // The data folder is nested in the temporary one so that a case can delete it or lock it
        // while the outer folder stays usable.
        const fs::path dir = parent.Path() / "data";
        fs::create_directory(dir);
        const fs::path file = dir / "preferences.json";
        m_log.Clear();

        FilePreferences store(dir);
        // This must come after the store is opened. A folder in place of the file would otherwise
        // be moved aside on open, and the save would then succeed.
        c.Break(dir);
        store.SetInt("LevelNum", 9);
        EXPECT_FALSE(store.Flush());
        EXPECT_FALSE(store.Flush()) << "a retry that fails again must not claim success";
        // The failed value stays pending and readable in memory, which is what lets the Flush
        // after the repair write it without another SetInt.
        EXPECT_TRUE(store.HasPendingChanges());
        EXPECT_EQ(store.GetInt("LevelNum", 0), 9);
        ASSERT_EQ(m_log.Count(LogLevel::Error), 1u) << "one error, not one per frame";
        EXPECT_NE(m_log.Lines().back().Text.find(file.string()), std::string::npos) << m_log.Lines().back().Text;

        c.Repair(dir);
        EXPECT_TRUE(store.Flush());
        EXPECT_FALSE(store.HasPendingChanges());
        // Recovery is logged too, so the single error above is not the last word on the matter.
        EXPECT_TRUE(m_log.ContainsSubstring("again"));
        EXPECT_EQ(FilePreferences(dir).GetInt("LevelNum", 0), 9);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"preferences.json"}) << "no temporary left behind";
    }
}

TEST(FilePreferencesFormat, SerializedTextParsesBackToTheSameEntries) {
    PreferenceEntries entries;
    // The entries mix plain text with keys and values that are not UTF-8, so both the readable and
    // the hex sections are used. Empty keys and values are legal.
    entries.Ints = {{"a", 1}, {"\xff", -2}, {"", 0}};
    entries.Strings = {{"s", "\xc3\xa9\n"}, {"bin", "\x80\x81"}, {"\x01", ""}};
    PreferenceEntries back;
    std::string error;
    ASSERT_TRUE(FilePreferences::Parse(FilePreferences::Serialize(entries), back, error)) << error;
    EXPECT_EQ(back, entries);

    PreferenceEntries empty;
    // The target still holds the entries of the first round, so this passes only if Parse replaces
    // what was there and does not add to it.
    ASSERT_TRUE(FilePreferences::Parse(FilePreferences::Serialize(empty), back, error)) << error;
    EXPECT_EQ(back, empty);
}

TEST(FilePreferencesFormat, HexSectionsAcceptEitherCase) {
    PreferenceEntries out;
    std::string error;
    ASSERT_TRUE(FilePreferences::Parse(R"({"format":1,"int_hex":{"FF":3},"string_hex":{"6b":"C328"}})", out, error))
        << error;
    // FF decodes to the single byte 0xff, 6b to the letter k, and C328 to the two bytes c3 28,
    // which are not valid UTF-8.
    EXPECT_EQ(out.Ints.at("\xff"), 3);
    EXPECT_EQ(out.Strings.at("k"), "\xc3\x28");
}

}  // namespace
