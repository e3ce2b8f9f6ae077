// Templates copied into the world: fields, references, and whole rejection
// of a bad file with a message that names the file and the field.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Engine.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {

// Has one member for each kind of value a template can set here: number, text, vector, reference
// and list of references.
class Spinner : public Component {
public:
    float Speed = 1.0f;
    int Count = 0;
    std::string Label;
    glm::vec3 Axis{0, 1, 0};
    Ref<Spinner> Partner;
    std::vector<Ref<Spinner>> Group;
    bool AwakeSawPartnerLoaded = false;

    // The strings are the keys allowed under "fields". A key not read here makes the template
    // fail, as the UnknownField case shows, so a new field has to be added here before a file may
    // use it.
    void LoadFields(Fields& f) override {
        f.Read("Speed", Speed);
        f.Read("Count", Count);
        f.Read("Label", Label);
        f.Read("Axis", Axis);
        f.ReadRef("Partner", Partner);
        f.ReadRefList("Group", Group);
    }

protected:
    // Compares with the default speed of 1: in kGood the partner is Rods/B with speed 7, so seeing
    // 1 would mean that its fields were not loaded yet.
    void Awake() override {
        // Every field of the copy is in place before any creation step runs.
        AwakeSawPartnerLoaded = !Partner || Partner->Speed != 1.0f;
    }
};

// The global object registers the type during static initialization, before the tests run, so
// templates can name "Spinner".
struct Registered {
    Registered() { ComponentRegistry::Instance().Register<Spinner>("Spinner"); }
} g_registered;

// Reference paths start at the template's root, even when written deeper: A names its sibling as
// "Rods/B". The root's component refers to objects that come later in the text, so references
// cannot be settled until those exist.
const char* kGood = R"({
  "name": "Stage", "position": [1, 2, 3],
  "components": [ { "type": "Spinner", "fields": { "Speed": 2.5, "Partner": "Rods/B", "Group": ["Rods/A", "Rods/B"] } } ],
  "children": [ { "name": "Rods", "children": [
      { "name": "A", "layer": 8, "components": [ { "type": "Spinner", "fields": { "Count": 3, "Partner": "Rods/B" } } ] },
      { "name": "B", "active": false, "components": [ { "type": "Spinner", "fields": { "Speed": 7, "Label": "b" } } ] }
  ] } ]
})";

TEST(Templates, CopyWithFieldsReferencesAndPlacement) {
    World w;
    ObjectRef parent = w.CreateObject("Parent");
    auto r = Templates::InstantiateJson(w, kGood, "Stage.json", parent);
    ASSERT_TRUE(r) << r.Error;
    // The copy's root hangs under the given parent; the second copy below is made without one.
    EXPECT_EQ(r.Root->GetTransform().Parent(), parent);
    auto s = r.Root->GetComponent<Spinner>();
    EXPECT_FLOAT_EQ(s->Speed, 2.5f);
    ASSERT_TRUE(s->Partner);
    EXPECT_FLOAT_EQ(s->Partner->Speed, 7.0f);
    EXPECT_EQ(s->Group.size(), 2u);
    EXPECT_TRUE(s->AwakeSawPartnerLoaded);
    ObjectRef a = r.Root->GetTransform().Find("Rods/A");
    EXPECT_EQ(a->Layer(), 8);
    EXPECT_EQ(a->GetComponent<Spinner>()->Count, 3);
    // "active": false switches off B itself, yet the root's reference to it still works.
    EXPECT_FALSE(r.Root->GetTransform().Find("Rods/B")->ActiveSelf());
    // Two copies are independent.
    auto r2 = Templates::InstantiateJson(w, kGood, "Stage.json");
    ASSERT_TRUE(r2);
    // Changing one copy must leave the other at 2.5.
    r2.Root->GetComponent<Spinner>()->Speed = 9;
    EXPECT_FLOAT_EQ(s->Speed, 2.5f);
}

struct BadCase {
    // Becomes the end of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    const char* Name;
    const char* Json;
    const char* MessagePart;
};

class BadTemplate : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTemplate, IsRejectedWholeNamingFileAndField) {
    World w;
    // Counted beforehand so that objects built before the error was found would show up as a
    // difference.
    const size_t before = w.ObjectCount();
    auto r = Templates::InstantiateJson(w, GetParam().Json, "Stages/Broken.json");
    EXPECT_FALSE(r);
    EXPECT_NE(r.Error.find("Stages/Broken.json"), std::string::npos) << r.Error;
    EXPECT_NE(r.Error.find(GetParam().MessagePart), std::string::npos) << r.Error;
    EXPECT_EQ(w.ObjectCount(), before) << "nothing of a rejected template stays";
    EXPECT_EQ(w.ComponentCount(), 0u);
}

// The rows hold one error apiece, and MessagePart is the piece of text that points to it. Misspelt
// names ("Sped", "Spiner", "childs") must be errors and not be skipped. BrokenRef expects the
// object's path as well, "S/C", since the bad field sits on a child.
INSTANTIATE_TEST_SUITE_P(
    Engine, BadTemplate,
    ::testing::Values(
        BadCase{"WrongType", R"({"name":"S","components":[{"type":"Spinner","fields":{"Speed":"fast"}}]})",
                "Spinner.Speed"},
        BadCase{"UnknownField", R"({"name":"S","components":[{"type":"Spinner","fields":{"Sped":1}}]})", "Sped"},
        BadCase{"UnknownType", R"({"name":"S","components":[{"type":"Spiner"}]})", "Spiner"},
        BadCase{
            "BrokenRef",
            R"({"name":"S","children":[{"name":"C","components":[{"type":"Spinner","fields":{"Partner":"Nope"}}]}]})",
            "S/C Spinner.Partner"},
        BadCase{"NotJson", R"({"name": )", "not valid JSON"},
        BadCase{"BadVector", R"({"name":"S","position":[1,2]})", "position"},
        BadCase{"LayerOutOfRange", R"({"name":"S","layer":40})", "layer"},
        BadCase{"UnknownKey", R"({"name":"S","childs":[]})", "childs"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.Name); });

TEST(Templates, LoadedByResourcePathFromTheResourcesRoot) {
    KwTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Stages");
    std::ofstream(dir.Path() / "Stages" / "Stage_001.json") << kGood;
    Resources::SetRoot(dir.Path());
    // The cache outlives a single test. It is cleared here so that an earlier load under the same
    // path is not used, and again at the end so that this one does not stay behind.
    Templates::ClearCache();
    World w;
    auto r = Templates::Instantiate(w, "Stages/Stage_001");
    ASSERT_TRUE(r) << r.Error;
    auto missing = Templates::Instantiate(w, "Stages/Stage_999");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error.find("Stages/Stage_999"), std::string::npos);
    Templates::ClearCache();
}

TEST(Raycast, NearestHitInTheMaskThroughCameraPixels) {
    // Screen size is shared state, so it is reset before and after the test.
    Device::Reset();
    Device::SetScreenSize(1000, 2000);
    World w;
    ObjectRef cam = w.CreateObject("Camera");
    cam->GetTransform().SetLocalPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    ObjectRef nearBox = w.CreateObject("Near");
    nearBox->SetLayer(8);
    nearBox->GetTransform().SetLocalPosition({0, 0, -2});
    nearBox->AddComponent<BoxCollider>();
    ObjectRef farCap = w.CreateObject("Far");
    farCap->SetLayer(9);
    farCap->AddComponent<CapsuleCollider>();
    ObjectRef side = w.CreateObject("Side");
    side->SetLayer(9);
    side->GetTransform().SetLocalPosition({3, 0, 0});
    side->AddComponent<SphereCollider>();

    // Half of 1000 by 2000, so the ray runs straight ahead along +z through the near box and then
    // the capsule.
    Ray centre = Camera::Main()->ScreenPointToRay({500, 1000});
    EXPECT_NEAR(glm::distance(centre.Direction, glm::vec3(0, 0, 1)), 0, 1e-5);
    auto hit = Physics::Raycast(centre);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Hit->ObjectHandle(), nearBox);
    // The box is centred at z = -2 and half a unit deep on the camera's side, so its front face is
    // at -2.5.
    EXPECT_NEAR(hit->Point.z, -2.5f, 1e-4);
    // The mask has one bit per layer: 1 << 9 leaves out the near box on layer 8, and the ray
    // reaches the capsule behind it.
    hit = Physics::Raycast(centre, 100, 1 << 9);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Hit->ObjectHandle(), farCap);
    // Comes to 9.4: the camera is 10 from the origin, less the radius of 0.5 and the near distance
    // of 0.1.
    EXPECT_NEAR(hit->Distance, 10 - 0.5f - 0.1f, 1e-3);  // from the near plane to the capsule's side

    // The sphere at x=3 projects to a pixel that casts back onto it.
    glm::vec3 px = Camera::Main()->WorldToScreenPoint({3, 0, 0});
    hit = Physics::Raycast(Camera::Main()->ScreenPointToRay({px.x, px.y}), 100, 1 << 9);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Hit->ObjectHandle(), side);
    // With both layer 9 objects inactive nothing is left to hit: the near box is still there, but
    // the mask excludes it.
    farCap->SetActive(false);
    side->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(centre, 100, 1 << 9));
    Device::Reset();
}

}  // namespace
