// Pins the order in which the engine calls component steps, including
// objects created, disabled and destroyed in the middle of a frame and inside
// another component's step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Engine.h"

using namespace Engine;

namespace {

// What the probes saw, one entry for each step in call order, written as the frame number, the tag
// and the step, for example "1 A.Update". It is global and outlives a World, so tests clear it
// before they rely on its contents.
std::vector<std::string> g_journal;

// An action a probe runs at one of its steps in a given frame (0 = the
// creation frame, before the first Step).
struct Action {
    std::string Probe;
    std::string StepName;
    uint64_t Frame;
    // May create, destroy or switch objects, and so can call back into other probes before it
    // returns.
    std::function<void(World&)> Run;
};
std::vector<Action> g_actions;
// The latest object spawned under each tag. Actions look objects up here when they run, because
// some do not exist yet when the action is set up.
std::map<std::string, ObjectRef> g_objects;

// Records every step the engine calls on it, then runs the actions scheduled for that step.
class Probe : public Component {
public:
    // Must be set before Awake runs, or the first entries would carry an empty name and match no
    // action.
    std::string Tag;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The entry is written before the actions run, so steps caused by an action appear after the
    // step that caused them: B.Awake follows A.Update when A spawns B in its Update.
    void Note(const char* step) {
        const uint64_t frame = GetWorld().FrameCount();
        g_journal.push_back(std::to_string(frame) + " " + Tag + "." + step);
        // Copy: an action may add actions.
        auto actions = g_actions;
        // An action added during this loop is not seen by it, but can still match a later step.
        // Actions are not removed after running; the frame number keeps them from running again in
        // later frames.
        for (auto& a : actions)
            if (a.Probe == Tag && a.StepName == step && a.Frame == frame) a.Run(GetWorld());
    }
};

// Spawn that names the probe before its Awake runs.
ObjectRef SpawnNamed(World& w, const std::string& tag, ObjectRef parent = {}, bool active = true) {
    // Staging holds back Awake until CommitStaged, which leaves time to set the tag, register the
    // object and choose whether it starts active.
    ObjectRef o = w.CreateStagedObject(tag, parent);
    g_objects[tag] = o;
    auto p = std::make_unique<Probe>();
    p->Tag = tag;
    w.AddStagedComponent(o, std::move(p));
    // Has to precede the commit: an object committed inactive does not awake until it is first
    // activated.
    o->SetActive(active);
    w.CommitStaged(o);
    return o;
}

struct Case {
    const char* Name;
    std::function<void(World&)> Setup;
    int Frames;
    // The whole journal up to the last frame, compared exactly, so an extra step fails just as a
    // missing one does.
    std::vector<std::string> Expected;
};

class Lifecycle : public ::testing::TestWithParam<Case> {};

TEST_P(Lifecycle, CallsStepsInOrder) {
    g_journal.clear();
    g_actions.clear();
    g_objects.clear();
    std::vector<std::string> seen;
    {
        World w;
        GetParam().Setup(w);
        for (int i = 0; i < GetParam().Frames; ++i) w.Step(1.0 / 60.0);
        // Copied while the World is alive, because its destructor adds OnDisable and OnDestroy
        // entries that do not belong to the expected list.
        seen = g_journal;
    }
    EXPECT_EQ(seen, GetParam().Expected);
}

TEST(Lifecycle, WorldTeardownRunsDisableAndDestroyStepsOfWhatIsLeft) {
    g_journal.clear();
    g_actions.clear();
    {
        World w;
        ObjectRef p = SpawnNamed(w, "P");
        SpawnNamed(w, "C", p);
        SpawnNamed(w, "Off", {}, false);
        w.Step(1.0 / 60.0);
        // Drops the entries from set-up and the first frame, so only what the destructor causes is
        // left. The frame number stays 1 as no further Step runs.
        g_journal.clear();
    }
    // The inactive object never woke, so it has nothing to tear down.
    EXPECT_EQ(g_journal,
              (std::vector<std::string>{"1 P.OnDisable", "1 C.OnDisable", "1 P.OnDestroy", "1 C.OnDestroy"}));
}

// The lists spell out the rules of a frame: all due Start calls run before the first Update,
// Update goes in creation order here, and destroyed objects are torn down after the updates, with
// every OnDisable before the first OnDestroy.
std::vector<Case> Cases() {
    return {
        {"CreatedBeforeFirstFrame",
         [](World& w) { SpawnNamed(w, "A"); },
         2,
         {"0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 A.Update", "2 A.Update"}},
        {"TemplateAwakesAllBeforeEnablingAny",
         [](World& w) {
             // Both probes sit on one staged object, so a single commit has to awake the two of
             // them before it enables either.
             ObjectRef root = w.CreateStagedObject("P", {});
             for (const char* t : {"P1", "P2"}) {
                 auto p = std::make_unique<Probe>();
                 p->Tag = t;
                 w.AddStagedComponent(root, std::move(p));
             }
             w.CommitStaged(root);
         },
         1,
         {"0 P1.Awake", "0 P2.Awake", "0 P1.OnEnable", "0 P2.OnEnable", "1 P1.Start", "1 P2.Start", "1 P1.Update",
          "1 P2.Update"}},
        {"CreatedInUpdateStartsNextFrame",
         [](World& w) {
             SpawnNamed(w, "A");
             // B awakes at once, inside A's Update, but the Start calls of frame 1 are already
             // over. It therefore waits for frame 2, where its Start comes ahead of A's Update.
             g_actions.push_back({"A", "Update", 1, [](World& w2) { SpawnNamed(w2, "B"); }});
         },
         2,
         {"0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 A.Update", "1 B.Awake", "1 B.OnEnable", "2 B.Start",
          "2 A.Update", "2 B.Update"}},
        {"DestroyedInUpdateGoesAtEndOfFrame",
         [](World& w) {
             SpawnNamed(w, "A");
             SpawnNamed(w, "B");
             // A destroys B before B's Update: B still updates this frame.
             g_actions.push_back({"A", "Update", 1, [](World& w2) { w2.Destroy(g_objects["B"]); }});
         },
         2,
         {"0 A.Awake", "0 A.OnEnable", "0 B.Awake", "0 B.OnEnable", "1 A.Start", "1 B.Start", "1 A.Update",
          "1 B.Update", "1 B.OnDisable", "1 B.OnDestroy", "2 A.Update"}},
        {"DisabledInAnotherStepSkipsUpdateUntilEnabled",
         [](World& w) {
             SpawnNamed(w, "A");
             SpawnNamed(w, "B");
             // Disabling takes effect immediately, so B loses its Update in this very frame
             // although its turn had not come yet.
             g_actions.push_back({"A", "Update", 1, [](World&) { g_objects["B"]->SetActive(false); }});
             // B had its Start in frame 1, so when A enables it again it can still update in frame
             // 2, with no second Awake or Start.
             g_actions.push_back({"A", "Update", 2, [](World&) { g_objects["B"]->SetActive(true); }});
         },
         2,
         {"0 A.Awake", "0 A.OnEnable", "0 B.Awake", "0 B.OnEnable", "1 A.Start", "1 B.Start", "1 A.Update",
          "1 B.OnDisable", "2 A.Update", "2 B.OnEnable", "2 B.Update"}},
        {"InactiveObjectAwakesWhenFirstActivated",
         [](World& w) {
             SpawnNamed(w, "A");
             SpawnNamed(w, "B", {}, false);
             // Unlike an object that is enabled again, B awakes here for the first time. It has
             // not started yet, so Start and Update wait for frame 3.
             g_actions.push_back({"A", "Update", 2, [](World&) { g_objects["B"]->SetActive(true); }});
         },
         3,
         {"0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 A.Update", "2 A.Update", "2 B.Awake", "2 B.OnEnable",
          "3 B.Start", "3 A.Update", "3 B.Update"}},
        {"DestroyingParentTakesChildrenAndRunsEachStepOnce",
         [](World& w) {
             ObjectRef p = SpawnNamed(w, "P");
             SpawnNamed(w, "C", p);
             g_actions.push_back({"P", "Update", 1, [](World& w2) {
                                      // Destroying the parent already marks the child, so the
                                      // second call finds it pending and must not add another
                                      // teardown.
                                      w2.Destroy(g_objects["P"]);
                                      w2.Destroy(g_objects["C"]);  // twice over: still once
                                  }});
         },
         2,
         {"0 P.Awake", "0 P.OnEnable", "0 C.Awake", "0 C.OnEnable", "1 P.Start", "1 C.Start", "1 P.Update",
          "1 C.Update", "1 P.OnDisable", "1 C.OnDisable", "1 P.OnDestroy", "1 C.OnDestroy"}},
        {"CreatedAndDestroyedInOneFrameNeverStarts",
         [](World& w) {
             SpawnNamed(w, "A");
             g_actions.push_back({"A", "Update", 1, [](World& w2) {
                                      SpawnNamed(w2, "T");
                                      // T has awoken and been enabled, so it gets OnDisable and
                                      // OnDestroy at the end of frame 1, but it is gone before the
                                      // Start calls of frame 2.
                                      w2.Destroy(g_objects["T"]);
                                  }});
         },
         2,
         {"0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 A.Update", "1 T.Awake", "1 T.OnEnable", "1 T.OnDisable",
          "1 T.OnDestroy", "2 A.Update"}},
        {"ObjectCreatedInsideDestroyStepLivesOn",
         [](World& w) {
             SpawnNamed(w, "A");
             g_actions.push_back({"A", "Update", 1, [](World& w2) { w2.Destroy(g_objects["A"]); }});
             // Runs while the engine is tearing A down at the end of frame 1. An object added at
             // that point must not be swept away with A, and starts in frame 2 as usual.
             g_actions.push_back({"A", "OnDestroy", 1, [](World& w2) { SpawnNamed(w2, "Heir"); }});
         },
         2,
         {"0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 A.Update", "1 A.OnDisable", "1 A.OnDestroy", "1 Heir.Awake",
          "1 Heir.OnEnable", "2 Heir.Start", "2 Heir.Update"}},
    };
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Engine, Lifecycle, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

TEST(Handles, TestFalseAfterDestructionAndSayPendingBefore) {
    World w;
    ObjectRef o = w.CreateObject("X");
    auto c = o->AddComponent<Probe>();
    // Destroy only marks the object. Handles to it and to its components stay usable until the end
    // of the next Step.
    w.Destroy(o);
    EXPECT_TRUE(o);
    EXPECT_TRUE(o.IsPendingDestroy());
    EXPECT_TRUE(c.IsPendingDestroy());
    w.Step(0.016);
    EXPECT_FALSE(o);
    EXPECT_FALSE(c);
    // A new object in the freed slot does not revive the old handle.
    ObjectRef n = w.CreateObject("Y");
    // The equal index shows that the slot really was reused, so a handle that compared the index
    // alone would now point at Y.
    EXPECT_EQ(n.Id().Index, o.Id().Index);
    EXPECT_FALSE(o);
    EXPECT_TRUE(n);
}

TEST(Handles, DieWithTheirWorld) {
    ObjectRef o;
    {
        World w;
        o = w.CreateObject("X");
        EXPECT_TRUE(o);
    }
    // A second World with an object made the same way could occupy the same place as the dead one;
    // the old handle must not resolve to it.
    World other;
    other.CreateObject("X");
    EXPECT_FALSE(o);
}

TEST(Scene, FindsByNameAndPathAndKeepsChildOrder) {
    World w;
    ObjectRef root = w.CreateObject("Root");
    ObjectRef a = w.CreateObject("A", root);
    ObjectRef b = w.CreateObject("B", root);
    ObjectRef a1 = w.CreateObject("A1", a);
    EXPECT_EQ(w.FindByPath("/Root/A/A1"), a1);
    EXPECT_EQ(root->GetTransform().Find("B"), b);
    EXPECT_EQ(w.Find("A1"), a1);
    a->SetActive(false);
    EXPECT_FALSE(w.Find("A1")) << "finding by name sees active objects only";
    // Switching off A changes what A1 effectively is but not its own flag, so A1 would return with
    // its parent.
    EXPECT_FALSE(a1->ActiveInHierarchy());
    EXPECT_TRUE(a1->ActiveSelf());
    // Moving B to the front pushes A from 0 to 1.
    b->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(root->GetTransform().Child(0), b);
    EXPECT_EQ(root->GetTransform().Child(1), a);
}

TEST(Transform, WorldPoseThroughParentsAndReparenting) {
    World w;
    ObjectRef p = w.CreateObject("P");
    p->GetTransform().SetLocalPosition({1, 2, 3});
    p->GetTransform().SetLocalEulerAngles({0, 90, 0});
    p->GetTransform().SetLocalScale({2, 2, 2});
    ObjectRef c = w.CreateObject("C", p);
    // Scaled by 2 this is (2, 0, 0), turned it is (0, 0, -2), and with the parent's (1, 2, 3)
    // added it gives (1, 2, 1).
    c->GetTransform().SetLocalPosition({1, 0, 0});
    // +x turned 90 degrees about y points to -z, scaled by 2.
    glm::vec3 wp = c->GetTransform().Position();
    EXPECT_NEAR(wp.x, 1, 1e-5);
    EXPECT_NEAR(wp.y, 2, 1e-5);
    EXPECT_NEAR(wp.z, 1, 1e-5);

    ObjectRef q = w.CreateObject("Q");
    q->GetTransform().SetLocalPosition({-5, 0, 0});
    // With true the world pose is kept, so the local values have to be recomputed, including the
    // scale of 2 that used to come from P.
    c->GetTransform().SetParent(q, true);
    EXPECT_NEAR(glm::distance(c->GetTransform().Position(), wp), 0, 1e-4) << "kept its world pose";
    EXPECT_NEAR(c->GetTransform().LossyScale().x, 2, 1e-5);
    // Under Q (at -5, unturned, unscaled) the world point (1, 2, 1) is local (6, 2, 1).
    const glm::vec3 localUnderQ = c->GetTransform().LocalPosition();
    EXPECT_NEAR(glm::distance(localUnderQ, glm::vec3(6, 2, 1)), 0, 1e-4);
    c->GetTransform().SetParent(p, false);
    EXPECT_NEAR(glm::distance(c->GetTransform().LocalPosition(), localUnderQ), 0, 1e-6) << "kept its local values";
    // ... so under P it lands elsewhere: P's pose applied to local (6, 2, 1),
    // (1, 2, 3) + turn(2 * (6, 2, 1)) with the turn taking (x, y, z) to (z, y, -x).
    EXPECT_NEAR(glm::distance(c->GetTransform().Position(), glm::vec3(1 + 2, 2 + 4, 3 - 12)), 0, 1e-4);
    // P is turned, scaled and moved, so setting a world position has to go back through its pose
    // to find the local one.
    c->GetTransform().SetPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(c->GetTransform().Position()), 0, 1e-5);
}

TEST(Transform, RefusesToParentUnderOwnDescendant) {
    ScopedLogCapture log;
    World w;
    ObjectRef a = w.CreateObject("A");
    ObjectRef b = w.CreateObject("B", a);
    // Accepting this would make a loop of A and B. The call is refused with one logged error and
    // leaves A at the root.
    a->GetTransform().SetParent(b);
    EXPECT_FALSE(a->GetTransform().Parent());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

class Thrower : public Component {
protected:
    // Stands for a component whose step fails; the engine has to catch the exception and not let
    // it leave Step.
    void Update() override { throw std::runtime_error("kaput"); }
};

TEST(Lifecycle, FailingStepIsReportedAndTheFrameGoesOn) {
    ScopedLogCapture log;
    g_journal.clear();
    World w;
    w.CreateObject("Bad")->AddComponent<Thrower>();
    // Created after the failing object, so its Update entry shows that the frame carried on past
    // the exception.
    SpawnNamed(w, "Good");
    w.Step(0.016);
    EXPECT_TRUE(log.ContainsSubstring("kaput"));
    EXPECT_NE(std::find(g_journal.begin(), g_journal.end(), "1 Good.Update"), g_journal.end());
}

}  // namespace
