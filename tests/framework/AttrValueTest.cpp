/*
 * Checks stored attributes of four kinds (integer, flag, text and integer list), each tying a
 * value in memory to a keyed preferences entry and a set of listeners. The fixture installs an
 * in-memory store, so a test can change an entry behind an attribute's back or read what the
 * attribute wrote. Init takes the stored entry, or the default when there is none, writes it back
 * and notifies. Lists differ from the others in that replacing the list notifies at once, while
 * the text waits for Save or the next list operation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/BoolAttrValue.h"
#include "framework/IntAttrValue.h"
#include "framework/IntListAttrValue.h"
#include "framework/StringAttrValue.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

// Attributes are given only a key and a default and find the store through Engine::Preferences, so
// it has to be installed before one of them reads or writes. gtest builds a new fixture for each
// test, which therefore starts with no entries.
class AttrValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_store = std::make_shared<Engine::MemoryPreferences>();
        Engine::Preferences::Install(m_store);
    }
    void TearDown() override { Engine::Preferences::Install(nullptr); }

    // Reads the typed maps directly, past the attributes. Looking a key up with at() throws when
    // it is missing, so an entry that was not created fails the test.
    const Engine::PreferenceEntries& Entries() const { return m_store->Entries(); }
    std::shared_ptr<Engine::MemoryPreferences> m_store;
};

TEST_F(AttrValueTest, IntInitOnFreshStoreCreatesTheEntryWithTheDefaultAndNotifies) {
    IntAttrValue attr("Coins", 100);
    // The default of 100 is not visible until Init; before that the value is a plain 0.
    EXPECT_EQ(attr.Value(), 0);
    EXPECT_FALSE(m_store->HasKey("Coins"));  // construction does not touch the store
    std::vector<int> heard;
    attr.onChanged.Subscribe([&](const int32_t& v) { heard.push_back(v); });
    attr.Init();
    EXPECT_EQ(attr.Value(), 100);
    EXPECT_EQ(Entries().Ints.at("Coins"), 100);
    EXPECT_EQ(heard, std::vector<int>{100});
}

TEST_F(AttrValueTest, IntWriteOfTheSameValueWritesAndNotifiesAgain) {
    IntAttrValue attr("Score", 0);
    attr.Init();
    attr.SetValue(7);
    int calls = 0;
    attr.onChanged.Subscribe([&](const int32_t&) { ++calls; });
    // The attribute still holds 7 while the entry says 99. Skipping the write because the value in
    // memory has not changed would leave 99 in place.
    m_store->SetInt("Score", 99);  // someone else wrote the entry meanwhile
    attr.SetValue(7);
    EXPECT_EQ(Entries().Ints.at("Score"), 7);
    EXPECT_EQ(calls, 1);
}

TEST_F(AttrValueTest, IntInitAgainTakesTheStoredEntryOverTheValueInMemory) {
    IntAttrValue attr("Keys", 0);
    attr.Init();
    attr.SetValue(3);
    m_store->SetInt("Keys", 42);
    attr.Init();
    EXPECT_EQ(attr.Value(), 42);
}

TEST_F(AttrValueTest, BoolReadsAnyNonZeroAsTrueAndNormalisesTheEntry) {
    struct Case {
        const char* Name;
        bool HasEntry;
        int32_t Stored;
        bool Default;
        bool Expected;
    };
    // The default counts only when the entry is missing: a stored 0 gives false even with a
    // default of true.
    const Case cases[] = {
        {"missing, default true", false, 0, true, true},
        {"missing, default false", false, 0, false, false},
        {"stored 5", true, 5, false, true},
        {"stored -3", true, -3, false, true},
        {"stored 0", true, 0, true, false},
        {"stored 1", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Installs a new empty store for each case; otherwise the "Flag" entry written by the case
        // before would be found in the ones meant to have none.
        SetUp();
        if (c.HasEntry) m_store->SetInt("Flag", c.Stored);
        BoolAttrValue attr("Flag", c.Default);
        attr.Init();
        EXPECT_EQ(attr.Value(), c.Expected);
        // Init rewrites the entry as well, so a stored 5 or -3 becomes 1.
        EXPECT_EQ(Entries().Ints.at("Flag"), c.Expected ? 1 : 0);
    }
}

TEST_F(AttrValueTest, StringStoredEntryWinsAndMissingOneIsCreated) {
    StringAttrValue fresh("UserName", "nobody");
    fresh.Init();
    EXPECT_EQ(fresh.Value(), "nobody");
    EXPECT_EQ(Entries().Strings.at("UserName"), "nobody");

    m_store->SetString("Other", "Ann");
    StringAttrValue stored("Other", "nobody");
    stored.Init();
    EXPECT_EQ(stored.Value(), "Ann");
}

TEST_F(AttrValueTest, ListLoadsStoredTextAndRewritesItCanonically) {
    struct Case {
        const char* Stored;
        std::vector<int32_t> Expected;
        const char* Rewritten;
    };
    // Text is split at each bar and the pieces are trimmed. Blank pieces are dropped, while a
    // piece that is no number or does not fit 32 bits becomes 0 and keeps its place: " 4 |x||-2|"
    // gives 4, 0, -2. One past the largest value also gives 0 and is not clamped.
    const Case cases[] = {
        {" 4 |x||-2|", {4, 0, -2}, "4|0|-2"},
        {"", {}, ""},
        {"3|10|-1", {3, 10, -1}, "3|10|-1"},
        {"+5| \t |1 2", {5, 0}, "5|0"},  // blank piece skipped, inner blank is 0
        {"2147483647|-2147483648|2147483648", {2147483647, -2147483647 - 1, 0}, "2147483647|-2147483648|0"},
        {"--1|+|99999999999999999999", {0, 0, 0}, "0|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        m_store->SetString("List", c.Stored);
        IntListAttrValue attr("List", "");
        std::vector<int32_t> heard;
        attr.onChanged.Subscribe([&](const std::vector<int32_t>& v) { heard = v; });
        attr.Init();
        ASSERT_TRUE(attr.Value());
        EXPECT_EQ(*attr.Value(), c.Expected);
        EXPECT_EQ(heard, c.Expected);
        EXPECT_EQ(Entries().Strings.at("List"), c.Rewritten);
    }
}

TEST_F(AttrValueTest, ListDefaultTextStandsInForAMissingEntry) {
    IntListAttrValue attr("Unlocked", "1|2");
    attr.Init();
    EXPECT_EQ(*attr.Value(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Entries().Strings.at("Unlocked"), "1|2");
}

TEST_F(AttrValueTest, ListOperationsWriteTheStoreButDirectChangesWaitForSave) {
    IntListAttrValue attr("List", "");
    attr.Init();
    int calls = 0;
    attr.onChanged.Subscribe([&](const std::vector<int32_t>&) { ++calls; });

    // The list grows to 3, -1, 3 and removing 3 leaves -1, 3. Each of the four calls notifies
    // once.
    attr.Add(3);
    attr.Add(-1);
    attr.Add(3);
    attr.Remove(3);  // the first one only
    EXPECT_EQ(Entries().Strings.at("List"), "-1|3");
    EXPECT_EQ(calls, 4);

    m_store->SetString("List", "stale");
    attr.Remove(77);  // nothing to remove: still rewritten and announced
    EXPECT_EQ(Entries().Strings.at("List"), "-1|3");
    EXPECT_EQ(calls, 5);

    // Value hands out the attribute's own list, not a copy, so this push changes the attribute
    // without a write or a notification.
    auto live = attr.Value();
    live->push_back(8);
    EXPECT_EQ(Entries().Strings.at("List"), "-1|3");
    attr.SetValue(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{9, 9}));
    EXPECT_EQ(calls, 6);                              // SetValue notifies...
    EXPECT_EQ(Entries().Strings.at("List"), "-1|3");  // ...but keeps the old text
    live->push_back(1);                               // the replaced list is no longer the attribute's
    attr.Save();
    EXPECT_EQ(Entries().Strings.at("List"), "9|9");

    attr.Clear();
    // Clear leaves the entry in the store with empty text; at() would throw had the key been
    // deleted.
    EXPECT_EQ(Entries().Strings.at("List"), "");
}

TEST_F(AttrValueTest, ListInitStartsANewListObject) {
    IntListAttrValue attr("List", "1");
    attr.Init();
    auto before = attr.Value();
    attr.Init();
    // Compares the pointers, not the contents. Holding the old list in before keeps it alive, so
    // the new one cannot reuse its address.
    EXPECT_NE(before, attr.Value());
    before->push_back(5);
    attr.Save();
    EXPECT_EQ(Entries().Strings.at("List"), "1");
}

TEST_F(AttrValueTest, ListOperationsBeforeInitOrWithNoListStartAnEmptyList) {
    IntListAttrValue attr("List", "7");
    // Without Init the default text is not loaded: the result is "2", not "7|2".
    attr.Add(2);  // would dereference a missing list if not guarded
    EXPECT_EQ(Entries().Strings.at("List"), "2");
    attr.SetValue(nullptr);
    attr.Remove(2);
    EXPECT_EQ(Entries().Strings.at("List"), "");
    ASSERT_TRUE(attr.Value());
    EXPECT_TRUE(attr.Value()->empty());
}

TEST_F(AttrValueTest, ListenersRunInOrderAndMayUnsubscribeWhileNotified) {
    IntAttrValue attr("Score", 0);
    std::vector<std::string> calls;
    // The first listener captures this variable by reference, because the id it must remove is
    // known only after the second has subscribed.
    ListenerId second = 0;
    attr.onChanged.Subscribe([&](const int32_t&) {
        calls.push_back("first");
        attr.onChanged.Unsubscribe(second);  // the second must not run any more
    });
    second = attr.onChanged.Subscribe([&](const int32_t&) { calls.push_back("second"); });
    const ListenerId third = attr.onChanged.Subscribe([&](const int32_t&) { calls.push_back("third"); });
    attr.SetValue(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

    EXPECT_TRUE(attr.onChanged.Unsubscribe(third));
    // An id that is already gone is answered with false. The first listener relies on this too, as
    // it unsubscribes the second again during the Refresh below.
    EXPECT_FALSE(attr.onChanged.Unsubscribe(third));
    calls.clear();
    attr.Refresh();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(AttrValueTest, AThrowingListenerIsReportedAndTheOthersStillHearTheValue) {
    Engine::ScopedLogCapture log;
    BoolAttrValue attr("SoundEnable", false);
    // The throwing listener subscribes first, so the next one hears the value only if the
    // exception is caught around each call and not around the whole round.
    attr.onChanged.Subscribe([](const bool&) { throw std::runtime_error("widget gone"); });
    bool heard = false;
    attr.onChanged.Subscribe([&](const bool& v) { heard = v; });
    attr.SetValue(true);
    EXPECT_TRUE(heard);
    EXPECT_EQ(Entries().Ints.at("SoundEnable"), 1);
    // The log must name the attribute's key as well as the exception's text, so that the failing
    // listener can be traced.
    EXPECT_TRUE(log.ContainsSubstring("SoundEnable"));
    EXPECT_TRUE(log.ContainsSubstring("widget gone"));
}

TEST_F(AttrValueTest, RefreshNotifiesWithoutTouchingTheStore) {
    StringAttrValue attr("UserName", "");
    attr.Init();
    m_store->SetString("UserName", "changed elsewhere");
    // Starts with a text that the attribute never holds, so a missing notification would show.
    // Refresh sends the value in memory and does not pick up the changed entry.
    std::string heard = "none";
    attr.onChanged.Subscribe([&](const std::string& v) { heard = v; });
    attr.Refresh();
    EXPECT_EQ(heard, "");
    EXPECT_EQ(Entries().Strings.at("UserName"), "changed elsewhere");
}

}  // namespace
