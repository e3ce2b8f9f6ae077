/*
 * Drives the event bus from both of its sides: event objects, which the bus keeps under string
 * keys, and listeners, which are methods of registered objects. The fixture creates a bus through
 * the singleton holder before a test and destroys it afterwards, and also takes back what the test
 * added to the process-wide registry. A test sends by key, then reads what small receiver types
 * recorded or what a scoped log capture caught. The capture has to be opened before the call whose
 * output matters.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/AEvent.h"
#include "framework/EventManager.h"
#include "framework/EventRegistry.h"
#include "framework/GameEvents.h"
#include "framework/Singleton.h"
#include "platform/Log.h"

namespace {

using GGame::Singleton;

// A fresh bus per test, made the way the service locator makes it.
class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Singleton<EventManager>::Create();
        // m_bus owns the bus alongside the holder, so a test can go on using this bus after the
        // holder has been given another one.
        m_bus = Singleton<EventManager>::Instance();
    }
    void TearDown() override {
        // The registry outlives the bus. Ids left in it would still be declared when a later test
        // calls Init.
        for (int id : m_declared) EventRegistry::Global().Remove(id);
        Singleton<EventManager>::Destroy();
    }
    // Registers T as a framework event and keeps the id for TearDown. SetUp has already made the
    // bus by then, so a test has to call Init afterwards to get objects for T.
    template <class T>
    void Declare(const char* name, std::vector<GEventAttribute> keys) {
        m_declared.push_back(
            EventRegistry::Global().Add(EventRegistry::Declare<T>(name, EventModule::Framework, std::move(keys))));
    }

    std::shared_ptr<EventManager> m_bus;
    std::vector<int> m_declared;
};

// Notes calls in the order they arrive, so a test can compare the whole sequence at once. OnPlain
// answers to two keys but writes the same word for both; the number of entries tells whether both
// sends got through.
struct Recorder {
    std::vector<std::string> Calls;
    std::vector<std::any> Arguments;

    void OnPlain() { Calls.push_back("plain"); }
    void OnData(const std::any& a) {
        Calls.push_back("data");
        // Stores a copy of the any and the value in it, so the payload can be inspected after Send
        // has returned.
        Arguments.push_back(a);
    }
    // Binds member functions to the keys they answer to. The type of the function pointer carries
    // the arity: no parameter, or one std::any.
    static std::vector<EventMethod<Recorder>> EventMethods() {
        return {{&Recorder::OnPlain, {"Plain", "Also"}}, {&Recorder::OnData, {"Data"}}};
    }
};

struct Thrower {
    // Throws at each call, so a test can check that delivery goes on to the receivers behind it.
    void OnPlain() { throw std::runtime_error("broken receiver"); }
    static std::vector<EventMethod<Thrower>> EventMethods() { return {{&Thrower::OnPlain, {"Plain"}}}; }
};

// Handlers declared by a base class reach objects of the derived one.
struct DerivedRecorder : Recorder {
    void OnOwn() { Calls.push_back("own"); }
    // A static function hides the one of the same name in the base instead of adding to it, so the
    // inherited OnPlain has to be listed again. "Also" and "Data" are not in this table.
    static std::vector<EventMethod<DerivedRecorder>> EventMethods() {
        return {{&Recorder::OnPlain, {"Plain"}}, {&DerivedRecorder::OnOwn, {"Own"}}};
    }
};

TEST_F(EventManagerTest, TestEventAnswersItsLiteralKeyOnly) {
    Engine::ScopedLogCapture log;
    m_bus->Send("EventName.Test");
    EXPECT_TRUE(log.Contains("test"));
    log.Clear();
    // Neither a shortened key nor an unknown one counts as an error, with or without an argument:
    // nothing runs and nothing is logged. The Clear above keeps the first send's output out of
    // this check.
    m_bus->Send("Test");
    m_bus->Send("NobodyListens");
    m_bus->Send("NobodyListens", 3);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventManagerTest, ArgumentSendToAPlainEventLogsItsNotImplementedErrorOnly) {
    Engine::ScopedLogCapture log;
    m_bus->Send("EventName.Test", 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].Level, Engine::LogLevel::Error);
    EXPECT_TRUE(log.ContainsSubstring("NotImplementedError"));
    EXPECT_TRUE(log.ContainsSubstring("TestEvent"));
    EXPECT_FALSE(log.Contains("test"));
}

TEST_F(EventManagerTest, InitCreatesOnlyTheFrameworksDeclaredEvents) {
    // The game's classes are declared...
    GameEvents::EnsureDeclared();
    std::vector<std::string> gameClasses;
    for (const auto& d : EventRegistry::Global().Of(EventModule::Game)) gameClasses.push_back(d.ClassName);
    // The comparison includes the order, so declaring the game's classes in another sequence fails
    // here too.
    EXPECT_EQ(gameClasses, (std::vector<std::string>{"StartGameSoloEvent", "StartGameVersusEvent", "GotoShopEvent",
                                                     "RateEvent", "ShowRankEvent"}));
    // ...but the bus makes objects for the framework's only.
    std::vector<std::string> keys;
    for (const auto& [key, events] : m_bus->AllEvents()) keys.push_back(key);
    EXPECT_EQ(keys, std::vector<std::string>{"EventName.Test"});
}

struct NotAnEvent {};
struct TwoKeyEvent : AEvent<> {
    // Static because the bus builds the objects itself and the test has no instance to ask. It
    // keeps its value between tests, so it must be reset before it is counted.
    static inline int Runs = 0;
    void Run() override { ++Runs; }
};

TEST_F(EventManagerTest, InitReportsNonEventsAndMakesOneObjectPerKey) {
    Declare<NotAnEvent>("NotAnEvent", {"X"});
    Declare<TwoKeyEvent>("TwoKeyEvent", {"K1", "K2"});
    Engine::ScopedLogCapture log;
    // The capture is already open because the complaint about NotAnEvent comes out during Init.
    // The Chinese text checked below says that the class does not inherit IEvent.
    m_bus->Init();
    EXPECT_TRUE(log.Contains("NotAnEvent 没有继承IEvent"));
    // A rejected class leaves no trace: its key is absent, not present with an empty list.
    EXPECT_EQ(m_bus->AllEvents().count("X"), 0u);
    ASSERT_EQ(m_bus->AllEvents().at("K1").size(), 1u);
    ASSERT_EQ(m_bus->AllEvents().at("K2").size(), 1u);
    // One class with two keys becomes two objects. Each of the two sends below therefore runs a
    // different object, and the shared counter ends at 2.
    EXPECT_NE(m_bus->AllEvents().at("K1")[0], m_bus->AllEvents().at("K2")[0]);
    TwoKeyEvent::Runs = 0;
    m_bus->Send("K1");
    m_bus->Send("K2");
    EXPECT_EQ(TwoKeyEvent::Runs, 2);
}

TEST_F(EventManagerTest, RegisterEventIgnoresTheSameObjectTwice) {
    auto e = std::make_shared<TwoKeyEvent>();
    m_bus->RegisterEvent("K", e);
    m_bus->RegisterEvent("K", e);
    // Identity decides, not type: e counts once for its two calls, and another object of the same
    // class is accepted, which gives 2.
    m_bus->RegisterEvent("K", std::make_shared<TwoKeyEvent>());
    EXPECT_EQ(m_bus->AllEvents().at("K").size(), 2u);
}

TEST_F(EventManagerTest, AHandlerWithTwoKeysIsReachedByEitherAndRegisteringTwiceAddsNothing) {
    auto r = std::make_shared<Recorder>();
    m_bus->Register(r);
    // If this added the object again, the three sends below would leave six entries in Calls
    // instead of three.
    m_bus->Register(r);
    m_bus->Send("Plain");
    m_bus->Send("Also");
    m_bus->Send("Data", std::string("payload"));
    EXPECT_EQ(r->Calls, (std::vector<std::string>{"plain", "plain", "data"}));
    ASSERT_EQ(r->Arguments.size(), 1u);
    // any_cast needs the exact stored type, which is why the send wraps its text in std::string. A
    // bare literal in a std::any is held as const char* and the cast would throw.
    EXPECT_EQ(std::any_cast<std::string>(r->Arguments[0]), "payload");
}

TEST_F(EventManagerTest, BaseClassHandlersReachDerivedObjects) {
    auto d = std::make_shared<DerivedRecorder>();
    m_bus->Register(d);
    m_bus->Send("Plain");
    m_bus->Send("Own");
    EXPECT_EQ(d->Calls, (std::vector<std::string>{"plain", "own"}));
}

TEST_F(EventManagerTest, UnregisterRemovesThatObjectAndStaleOnesOnly) {
    auto a = std::make_shared<Recorder>();
    auto b = std::make_shared<Recorder>();
    auto c = std::make_shared<Recorder>();
    bool cAlive = true;
    m_bus->Register(a);
    m_bus->Register(b);
    // The second argument reports whether the receiver still lives. It reads cAlive by reference,
    // so flipping the variable later changes the answer, and the variable must stay in scope while
    // the listener is registered.
    m_bus->Register(c, [&] { return cAlive; });

    std::shared_ptr<void> asVoid = a;  // identity holds whatever pointer type the caller has
    m_bus->Unregister(asVoid);
    m_bus->Send("Plain");
    EXPECT_TRUE(a->Calls.empty());
    EXPECT_EQ(b->Calls.size(), 1u);
    EXPECT_EQ(c->Calls.size(), 1u);

    cAlive = false;  // c's object was destroyed in the game; the next Unregister of anyone drops it
    // This int was never registered, so the call matches nobody. Its whole effect is the sweep
    // that drops c, whose count then stays at 1 while b goes on to 2.
    m_bus->Unregister(std::make_shared<int>(0));
    m_bus->Send("Plain");
    EXPECT_EQ(b->Calls.size(), 2u);
    EXPECT_EQ(c->Calls.size(), 1u);

    m_bus->Unregister(b);
    ASSERT_EQ(EventManager::Listeners().count("Plain"), 1u);  // the key stays, with no listeners
    EXPECT_TRUE(EventManager::Listeners().at("Plain").empty());
}

TEST_F(EventManagerTest, AFailingReceiverIsLoggedAndTheNextOneStillRuns) {
    auto bad = std::make_shared<Thrower>();
    auto good = std::make_shared<Recorder>();
    // The order matters: the thrower is registered first, so the recorder behind it shows that
    // delivery carried on.
    m_bus->Register(bad);
    m_bus->Register(good);
    Engine::ScopedLogCapture log;
    m_bus->Send("Plain");
    EXPECT_EQ(good->Calls, std::vector<std::string>{"plain"});
    // One error per failure, naming the key in quotes, the receiver's class and the exception's
    // text.
    ASSERT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring("\"Plain\""));
    EXPECT_TRUE(log.ContainsSubstring("Thrower"));
    EXPECT_TRUE(log.ContainsSubstring("broken receiver"));
}

TEST_F(EventManagerTest, AHandlerOfTheWrongArityIsLoggedAndSkipped) {
    auto r = std::make_shared<Recorder>();
    m_bus->Register(r);
    Engine::ScopedLogCapture log;
    m_bus->Send("Data");      // OnData wants an argument
    m_bus->Send("Plain", 5);  // OnPlain takes none
    EXPECT_TRUE(r->Calls.empty());
    // One error for the missing argument and one for the surplus one make 2; neither send calls a
    // handler.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 2u);
}

// An event with a typed argument: the sender passes a std::any, and Run gets the int taken out of
// it.
struct IntEvent : AEvent<int> {
    std::vector<int> Seen;
    void Run(int a) override { Seen.push_back(a); }
};

TEST_F(EventManagerTest, ArgumentEventsConvertTheirArgumentOrReportWhy) {
    auto e = std::make_shared<IntEvent>();
    m_bus->RegisterEvent("Count", e);
    Engine::ScopedLogCapture log;
    m_bus->Send("Count", 4);
    m_bus->Send("Count", std::any());  // empty passes as empty
    // The empty any arrived as a default int, hence the 0 after the 4.
    EXPECT_EQ(e->Seen, (std::vector<int>{4, 0}));
    EXPECT_TRUE(log.Lines().empty());

    // Text is not turned into a number. The mismatch is logged and Run is not called, and the same
    // goes for the send without an argument below, so Seen stays at two entries.
    m_bus->Send("Count", std::string("four"));
    EXPECT_TRUE(log.ContainsSubstring("EventConversionError"));
    m_bus->Send("Count");
    EXPECT_TRUE(log.ContainsSubstring("NotImplementedError"));
    EXPECT_EQ(e->Seen.size(), 2u);
}

TEST_F(EventManagerTest, IsEqualComparesObjectKeyMethodAndArity) {
    auto r = std::make_shared<Recorder>();
    auto other = std::make_shared<Recorder>();
    m_bus->Register(r);
    m_bus->Register(other);
    // Listeners stand in registration order, so index 0 belongs to r and index 1 to other. These
    // references point into the bus's table, so nothing may be registered or removed while they
    // are in use.
    const EventListener& plain = EventManager::Listeners().at("Plain")[0];
    const EventListener& otherPlain = EventManager::Listeners().at("Plain")[1];
    const EventListener& also = EventManager::Listeners().at("Also")[0];
    const EventListener& data = EventManager::Listeners().at("Data")[0];
    // A copy, so that equality has to come from the contents and not from being the same listener
    // in memory.
    EventListener sameAgain = plain;

    struct Case {
        const char* Name;
        const EventListener& A;
        const EventListener& B;
        int ParamNum;
        bool Expected;
    };
    // ParamNum has to match the arity of the handlers compared: the same pair is equal when asked
    // as 0 and unequal when asked as 1 or 2.
    const Case cases[] = {
        {"same listener, arity 0", plain, sameAgain, 0, true},
        {"same listener, asked as arity 1", plain, sameAgain, 1, false},
        {"unknown arity", plain, sameAgain, 2, false},
        {"other object", plain, otherPlain, 0, false},
        {"other key", plain, also, 0, false},
        {"one-argument handler, arity 1", data, data, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.A.IsEqual(c.B, c.ParamNum), c.Expected);
    }
}

struct SelfRemover {
    EventManager* Bus = nullptr;
    // Unregister wants a shared pointer, so the object holds one to itself. That cycle keeps it
    // alive until Self is reset.
    std::shared_ptr<SelfRemover> Self;
    int Calls = 0;
    void OnPlain() {
        ++Calls;
        Bus->Unregister(Self);  // changes the list that is being sent
    }
    static std::vector<EventMethod<SelfRemover>> EventMethods() { return {{&SelfRemover::OnPlain, {"Plain"}}}; }
};

TEST_F(EventManagerTest, AReceiverMayUnregisterDuringTheSend) {
    auto first = std::make_shared<SelfRemover>();
    first->Bus = m_bus.get();
    first->Self = first;
    auto after = std::make_shared<Recorder>();
    m_bus->Register(first);
    m_bus->Register(after);
    // In the first send the receiver removes itself while the recorder behind it is still waiting;
    // the second send finds the recorder alone. That gives 1 call and 2 calls. Delivery must not
    // lose its place when the list shrinks under it.
    m_bus->Send("Plain");
    m_bus->Send("Plain");
    EXPECT_EQ(first->Calls, 1);
    EXPECT_EQ(after->Calls.size(), 2u);
    // Breaks the cycle; without this the object would never be freed.
    first->Self.reset();
}

TEST_F(EventManagerTest, ANewBusDropsEveryListenerRegisteredBefore) {
    auto r = std::make_shared<Recorder>();
    m_bus->Register(r);
    // Listeners are reached through a static function, so they do not belong to one bus. Creating
    // a bus empties them, and a send through the new bus or through the old one in m_bus then
    // finds nobody.
    Singleton<EventManager>::Create();
    Singleton<EventManager>::Instance()->Send("Plain");
    m_bus->Send("Plain");
    EXPECT_TRUE(r->Calls.empty());
}

}  // namespace
