/*
 * Checks the helper functions for ranges, vectors, random picks, scene trees, lists, animation
 * clips and explosion forces, largely through tables of inputs and expected results that print the
 * failing row. The scene tests build small trees in an Engine::World and look at them directly or
 * after a step. Some helpers lean on process-wide state: two random generators, the resource root,
 * the template cache and the device model. Tests seed the generators before relying on them and
 * reset the others when done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/CUtils.h"
#include "framework/EngineExtension.h"
#include "framework/FloatRange.h"
#include "framework/FloatRangeCompare.h"
#include "framework/IntRange.h"
#include "framework/Polar.h"
#include "framework/RandomTools.h"
#include "framework/TransformExtension.h"
#include "platform/Engine.h"
#include "tests/support/TempDir.h"

namespace {

using Engine::ObjectRef;

// ---------------------------------------------------------------- ranges

TEST(IntRange, BothBoundsBelongToTheRange) {
    const IntRange r{2, 5};
    // The rows sit on both bounds, one step outside each of them, and once in between.
    const struct {
        int V;
        bool In;
    } cases[] = {{1, false}, {2, true}, {4, true}, {5, true}, {6, false}};
    for (const auto& c : cases) EXPECT_EQ(r.In(c.V), c.In) << c.V;
}

TEST(FloatRange, ParsesMinDashMax) {
    // The dash separates the numbers and blanks around them are accepted. A third part is dropped,
    // so "1-3-5" reads as 1 and 3. The bounds are not sorted: "2-1" keeps Min 2 and Max 1, so a
    // caller cannot count on Min being the smaller.
    const struct {
        const char* Text;
        float Min, Max;
    } cases[] = {
        {"1-3", 1, 3}, {"0.5-2", 0.5f, 2}, {" 0.5 - 2 ", 0.5f, 2}, {"1-3-5", 1, 3}, {"2-1", 2, 1}, {"1e1-2", 10, 2},
    };
    for (const auto& c : cases) {
        const auto r = FloatRange::Parse(c.Text);
        ASSERT_TRUE(r) << c.Text;
        EXPECT_FLOAT_EQ(r->Min, c.Min) << c.Text;
        EXPECT_FLOAT_EQ(r->Max, c.Max) << c.Text;
    }
}

TEST(FloatRange, RejectsTextThatIsNotMinDashMax) {
    Engine::ScopedLogCapture log;
    // The dash is a separator and not a sign, so "-1-3" fails with an empty first part. Trailing
    // characters, "nan" and a decimal comma are refused too.
    for (const char* text : {"", "3", "-", "-1-3", "1-", "a-2", "1-b", "1.5x-2", "nan-1", "1,5-2"}) {
        EXPECT_FALSE(FloatRange::Parse(text)) << text;
        // The capture runs through the whole loop, but the quotes tie the match to the complete
        // text, so a line logged for an earlier row cannot satisfy a later one.
        EXPECT_TRUE(log.ContainsSubstring(std::string("\"") + text + "\"")) << text;
    }
}

TEST(FloatRange, MiddleDistanceAndUnclampedPercent) {
    const FloatRange r = *FloatRange::Parse("1-3");
    EXPECT_FLOAT_EQ(r.Midlle(), 2.0f);
    EXPECT_FLOAT_EQ(r.Distance(), 2.0f);
    // Percent is (value - Min) / Distance: 0.5 / 2 = 0.25 here, then 3 / 2 = 1.5 and -1 / 2 =
    // -0.5. A caller that needs 0 to 1 has to clamp.
    EXPECT_FLOAT_EQ(r.Percent(1.5f), 0.25f);
    EXPECT_FLOAT_EQ(r.Percent(4.0f), 1.5f);
    EXPECT_FLOAT_EQ(r.Percent(0.0f), -0.5f);
}

TEST(FloatRangeCompare, EqualByMinOnlyWithinTolerance) {
    // Max plays no part. The rows place the tolerance on Min between 0.00005, still equal, and
    // 0.0002, already different.
    const struct {
        FloatRange A, B;
        bool Equal;
    } cases[] = {
        {{1.0f, 2.0f}, {1.0f, 9.0f}, true},
        {{1.0f, 2.0f}, {1.00005f, 2.0f}, true},
        {{1.0f, 2.0f}, {1.0002f, 2.0f}, false},
        {{-3.0f, 0.0f}, {-3.00002f, 5.0f}, true},
    };
    FloatRangeCompare cmp;
    for (const auto& c : cases) {
        EXPECT_EQ(cmp(c.A, c.B), c.Equal) << c.A.Min << " vs " << c.B.Min;
        // Asked the other way round as well, since equality has to be symmetric.
        EXPECT_EQ(cmp(c.B, c.A), c.Equal) << c.B.Min << " vs " << c.A.Min;
    }
    // As the key of a set: the same Min with another Max is the same key.
    std::unordered_set<FloatRange, FloatRangeCompare, FloatRangeCompare> set;
    // The same type serves as hash and as equality. Keys that compare equal must hash alike, so
    // the hash has to leave out Max too; otherwise the second insert could end up as a separate
    // key.
    set.insert({1.0f, 2.0f});
    set.insert({1.0f, 7.0f});
    set.insert({4.0f, 7.0f});
    EXPECT_EQ(set.size(), 2u);
}

// ---------------------------------------------------------------- vectors

TEST(EngineExtension, RotateTurnsCounterClockwise) {
    // Positive degrees turn the x axis towards the y axis and negative ones turn it back. The
    // results are compared with a tolerance because the sine and cosine of such angles are not
    // exact in floating point.
    const struct {
        glm::vec2 V;
        float Degrees;
        glm::vec2 Expected;
    } cases[] = {
        {{1, 0}, 90, {0, 1}},   {{1, 0}, 180, {-1, 0}}, {{0, 1}, 90, {-1, 0}},
        {{2, 0}, -90, {0, -2}}, {{1, 1}, 360, {1, 1}},  {{3, 4}, 0, {3, 4}},
    };
    for (const auto& c : cases) {
        const glm::vec2 r = EngineExtension::Rotate(c.V, c.Degrees);
        EXPECT_NEAR(r.x, c.Expected.x, 1e-5f) << c.Degrees;
        EXPECT_NEAR(r.y, c.Expected.y, 1e-5f) << c.Degrees;
    }
}

TEST(EngineExtension, VectorAndColourHelpers) {
    // Multiply works per component: 1 x 4, 2 x -5 and 3 x 0.5. In the lines below, XZ puts z into
    // the second slot, and UpdateXZ leaves y at 2.
    EXPECT_EQ(EngineExtension::Multiply({1, 2, 3}, {4, -5, 0.5f}), glm::vec3(4, -10, 1.5f));
    EXPECT_EQ(EngineExtension::XZ({1, 2, 3}), glm::vec2(1, 3));
    EXPECT_EQ(EngineExtension::UpdateXZ({1, 2, 3}, 7, 8), glm::vec3(7, 2, 8));
    EXPECT_EQ(EngineExtension::SetAlpha({0.1f, 0.2f, 0.3f, 1}, 0.5f), glm::vec4(0.1f, 0.2f, 0.3f, 0.5f));
}

TEST(Polar, RoundTripsAndMeasuresAnglesFromItsAxis) {
    // This form takes a centre and a point. The offset from (1, 1) to (1, 3) is (0, 2), which
    // makes radius 2 at 90 degrees, and ToVector2 adds the centre back.
    const Polar p({1, 1}, glm::vec2(1, 3));
    EXPECT_FLOAT_EQ(p.radius, 2.0f);
    EXPECT_NEAR(p.angle, 90.0f, 1e-4f);
    const glm::vec2 back = p.ToVector2();
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 3.0f, 1e-5f);

    // FromX is radius x (cos, sin), counter-clockwise from the x axis. FromY is radius x (sin,
    // cos), which starts at the y axis and runs clockwise: 90 degrees gives (0, 2) for one and (2,
    // 0) for the other.
    const struct {
        float Angle;
        glm::vec2 FromX, FromY;
    } cases[] = {
        {0, {2, 0}, {0, 2}},
        {90, {0, 2}, {2, 0}},
        {180, {-2, 0}, {0, -2}},
        {-90, {0, -2}, {-2, 0}},
    };
    for (const auto& c : cases) {
        const Polar q({0, 0}, 2.0f, c.Angle);
        EXPECT_NEAR(q.ToVector2().x, c.FromX.x, 1e-5f) << c.Angle;
        EXPECT_NEAR(q.ToVector2().y, c.FromX.y, 1e-5f) << c.Angle;
        EXPECT_NEAR(q.ToVector2Start().x, c.FromY.x, 1e-5f) << c.Angle;
        EXPECT_NEAR(q.ToVector2Start().y, c.FromY.y, 1e-5f) << c.Angle;
    }
}

// ---------------------------------------------------------------- random picks

class RandomToolsTest : public ::testing::Test {
protected:
    // A fixed seed makes the statistical checks repeatable, so a run does not fail by chance.
    void SetUp() override { RandomTools::Rand().Seed(1234); }
};

TEST_F(RandomToolsTest, WeightedPick) {
    // Weights belong to values by index: 1 and 3 sum to 4, hence shares of 0.25 and 0.75. A weight
    // without a value falls to the last value, and a value without a weight is never picked. The
    // two huge weights sum to 4000000000, more than a 32-bit int can hold, so the total needs a
    // wider type.
    const struct {
        const char* Name;
        std::vector<int> Values, Weights;
        std::vector<double> Share;  // expected share of each value
    } cases[] = {
        {"one to three", {10, 20}, {1, 3}, {0.25, 0.75}},
        {"all zero weights pick the first", {10, 20}, {0, 0}, {1.0, 0.0}},
        {"no weights pick the first", {10, 20}, {}, {1.0, 0.0}},
        {"weight past the values picks the last", {10, 20}, {0, 0, 5}, {0.0, 1.0}},
        {"values past the weights are never picked", {10, 20, 30}, {2, 2}, {0.5, 0.5, 0.0}},
        {"huge weights do not wrap", {10, 20}, {2000000000, 2000000000}, {0.5, 0.5}},
    };
    // With this many draws a share strays by a standard deviation of at most about 0.0056, so the
    // tolerance of 0.03 leaves more than five of them.
    constexpr int kDraws = 8000;
    for (const auto& c : cases) {
        std::vector<int> hits(c.Values.size(), 0);
        for (int i = 0; i < kDraws; ++i) {
            const int v = RandomTools::PickRandomOne(c.Values, c.Weights);
            for (size_t k = 0; k < c.Values.size(); ++k)
                if (c.Values[k] == v) ++hits[k];
        }
        for (size_t k = 0; k < c.Values.size(); ++k)
            EXPECT_NEAR(hits[k] / double(kDraws), c.Share[k], 0.03) << c.Name << ", value " << k;
    }
    // An empty list gives a default value, whatever the weights say. The caller cannot tell this 0
    // from a 0 that was picked.
    EXPECT_EQ(RandomTools::PickRandomOne(std::vector<int>{}, {1, 2}), 0);
}

TEST_F(RandomToolsTest, PickRandomGivesDistinctValuesAndOneFewerWhenAskedForAll) {
    const std::vector<int> five{1, 2, 3, 4, 5};
    // The count is capped at one fewer than the number of values: asking for 5 or 9 of five gives
    // 4, and a single value gives none. Zero and negative requests give an empty result.
    const struct {
        std::vector<int> Values;
        int Ask;
        size_t Count;
    } cases[] = {
        {five, 2, 2}, {five, 4, 4}, {five, 5, 4}, {five, 9, 4}, {five, 0, 0}, {five, -1, 0}, {{7}, 1, 0}, {{}, 3, 0},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 20; ++round) {
            const std::vector<int> got = RandomTools::PickRandom(c.Values, c.Ask);
            ASSERT_EQ(got.size(), c.Count) << "ask " << c.Ask << " of " << c.Values.size();
            // A set drops duplicates, so equal sizes mean that no value came twice.
            const std::set<int> distinct(got.begin(), got.end());
            EXPECT_EQ(distinct.size(), got.size());
            for (int v : got) EXPECT_NE(std::find(c.Values.begin(), c.Values.end(), v), c.Values.end());
        }
    }
    // Every value can come first.
    std::set<int> firsts;
    // Asks for 2 because front() needs an element. With five values, 200 rounds make it next to
    // impossible for a uniform pick to miss one.
    for (int i = 0; i < 200; ++i) firsts.insert(RandomTools::PickRandom(five, 2).front());
    EXPECT_EQ(firsts.size(), five.size());
}

TEST_F(RandomToolsTest, UniformPicksCoverTheRangeAndEmptyInputIsHarmless) {
    std::set<int> indices;
    std::set<char> letters;
    const std::array<char, 3> abc{'a', 'b', 'c'};
    for (int i = 0; i < 300; ++i) {
        const int k = RandomTools::PickRandomIndex(4);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 4);
        indices.insert(k);
        letters.insert(RandomTools::PickRandomOne(abc));
    }
    EXPECT_EQ(indices.size(), 4u);
    EXPECT_EQ(letters.size(), 3u);
    // With nothing to choose from the result is still 0, which is no valid index into an empty
    // list. Callers have to check the size themselves.
    EXPECT_EQ(RandomTools::PickRandomIndex(0), 0);
    EXPECT_EQ(RandomTools::PickRandomOne(std::vector<std::string>{}), "");
}

TEST_F(RandomToolsTest, PicksNeitherDisturbNorFollowTheSeededGameStream) {
    Engine::Random::InitState(99);
    std::vector<uint32_t> alone;
    for (int i = 0; i < 8; ++i) alone.push_back(Engine::Random::NextU32());

    // The same seed as for the run above, but with picks in between the draws. Equal numbers mean
    // that the picks took nothing out of the game's stream.
    Engine::Random::InitState(99);
    std::vector<uint32_t> interleaved;
    std::vector<int> picks;
    for (int i = 0; i < 8; ++i) {
        picks.push_back(RandomTools::PickRandomIndex(1000));
        interleaved.push_back(Engine::Random::NextU32());
    }
    EXPECT_EQ(interleaved, alone);

    // Reseeding Rand replays its own picks, whatever the game stream did.
    RandomTools::Rand().Seed(1234);
    // SetUp used the same seed for Rand, and the recorded picks were the first ones after it, so
    // they must come back in order. The game stream gets a different seed to show that it has no
    // influence.
    Engine::Random::InitState(5);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(RandomTools::PickRandomIndex(1000), picks[i]);
}

// ---------------------------------------------------------------- scene tree

class SceneTree : public ::testing::Test {
protected:
    // The world has to be declared first: members are initialised in order, and the objects below
    // are created in it. The tree is root with A and B, and A1 under A.
    Engine::World w;
    ObjectRef root = w.CreateObject("root");
    ObjectRef a = w.CreateObject("A", root);
    ObjectRef b = w.CreateObject("B", root);
    ObjectRef a1 = w.CreateObject("A1", a);

    static std::vector<std::string> Names(const std::vector<ObjectRef>& refs) {
        std::vector<std::string> out;
        for (const auto& r : refs) out.push_back(r->Name());
        return out;
    }
};

TEST_F(SceneTree, WalksRootThenLastChildFirstWithEachSubtreeWhole) {
    const ObjectRef b1 = w.CreateObject("B1", b);
    const ObjectRef a2 = w.CreateObject("A2", a);
    (void)b1;
    (void)a2;
    // B was added after A, so it comes first and brings B1 along before A gets its turn; inside A,
    // the newer A2 precedes A1. Both helpers have to give this same order.
    const std::vector<std::string> expected{"root", "B", "B1", "A", "A2", "A1"};
    EXPECT_EQ(Names(TransformExtension::GetAllChildren(root->GetTransform())), expected);
    EXPECT_EQ(Names(CUtils::GetAllSceneObjects(root->GetTransform())), expected);
    // The starting object is part of the result, so a leaf returns itself.
    EXPECT_EQ(Names(TransformExtension::GetAllChildren(a1->GetTransform())), std::vector<std::string>{"A1"});
}

TEST_F(SceneTree, DestroyChildrenTakesEffectAtTheEndOfTheFrame) {
    TransformExtension::DestroyChildren(root->GetTransform());
    // The call just marks the children. They are really gone after the step below, and A1 goes
    // with its parent A.
    EXPECT_TRUE(a.IsPendingDestroy());
    EXPECT_TRUE(b.IsPendingDestroy());
    EXPECT_FALSE(root.IsPendingDestroy());
    w.Step(1.0 / 60);
    EXPECT_FALSE(a);
    EXPECT_FALSE(a1);
    EXPECT_FALSE(b);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetTransform().ChildCount(), 0);
}

TEST_F(SceneTree, WorldAndLocalSettersUnderATransformedParent) {
    // The parent is moved, turned by 90 degrees about y and doubled in size, so local and world
    // values differ and a setter that mixed them up would be caught.
    Engine::Transform& p = root->GetTransform();
    p.SetLocalPosition({10, 20, 30});
    p.SetLocalEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    Engine::Transform& t = a->GetTransform();
    t.SetLocalPosition({1, 2, 3});
    t.SetLocalScale({3, 3, 3});

    const glm::vec3 before = t.Position();
    // Setting the world height must leave world x and z where they were, although the value has to
    // be converted into the parent's space.
    TransformExtension::SetWorldY(t, 5);
    EXPECT_NEAR(t.Position().x, before.x, 1e-4f);
    EXPECT_NEAR(t.Position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(t.Position().z, before.z, 1e-4f);
    TransformExtension::SetWorldYOffset(t, 1);
    EXPECT_NEAR(t.Position().y, 6.0f, 1e-4f);

    TransformExtension::SetLocalX(t, 7);
    TransformExtension::SetLocalZOffset(t, 1);
    TransformExtension::SetScaleY(t, 0.5f);
    EXPECT_NEAR(t.LocalPosition().x, 7.0f, 1e-5f);
    // z was 3 and the offset adds 1. The height changes above did not touch it, because the parent
    // turns about y and scales evenly.
    EXPECT_NEAR(t.LocalPosition().z, 4.0f, 1e-5f);
    EXPECT_EQ(t.LocalScale(), glm::vec3(3, 0.5f, 3));

    TransformExtension::ResetWorldTransform(t);
    EXPECT_NEAR(glm::length(t.Position()), 0.0f, 1e-4f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared; 1 means no rotation.
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);
    // Just the local scale becomes 1; the parent's factor of 2 still applies on top.
    EXPECT_EQ(t.LocalScale(), glm::vec3(1));

    TransformExtension::ResetLocalTransform(t);
    EXPECT_EQ(t.LocalPosition(), glm::vec3(0));
    // With a local position of zero the object sits at its parent's position.
    EXPECT_EQ(t.Position(), glm::vec3(10, 20, 30));
}

TEST_F(SceneTree, SpriteOpacityReachesTheObjectAndDirectChildrenOnly) {
    auto own = root->AddComponent<Engine::SpriteRenderer>();
    auto child = b->AddComponent<Engine::SpriteRenderer>();
    auto grandchild = a1->AddComponent<Engine::SpriteRenderer>();
    own->Color = {0.2f, 0.4f, 0.6f, 1.0f};
    // B is a direct child of the root and takes the new opacity; A1 is one level deeper and keeps
    // its own. The colour channels stay as they were.
    CUtils::SetSpriteOpacityWithChildren(root, 0.25f);
    EXPECT_EQ(own->Color, glm::vec4(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_FLOAT_EQ(child->Color.a, 0.25f);
    EXPECT_FLOAT_EQ(grandchild->Color.a, 1.0f);

    w.Destroy(root);
    w.Step(1.0 / 60);
    CUtils::SetSpriteOpacityWithChildren(root, 0.5f);  // dead: nothing happens
}

TEST_F(SceneTree, ParticleHelpers) {
    auto onA = a->AddComponent<Engine::ParticleEffect>();
    auto onA1 = a1->AddComponent<Engine::ParticleEffect>();
    // A scale other than 1 shows below whether the scaling helper multiplies or overwrites.
    a1->GetTransform().SetLocalScale({2, 2, 2});

    EngineExtension::PlayParticle(root->GetTransform());
    EXPECT_TRUE(onA->IsPlaying());
    EXPECT_FALSE(onA1->IsPlaying());  // direct children only
    EngineExtension::StopParticle(root->GetTransform());
    EXPECT_FALSE(onA->IsPlaying());

    // Unlike playing and stopping, scaling reaches deeper levels, and it multiplies: A goes from 1
    // to 0.5 and A1 from 2 to 1. The root and B carry no effect and keep their scale.
    EngineExtension::ScaleParticle(root->GetTransform(), 0.5f);
    EXPECT_EQ(root->GetTransform().LocalScale(), glm::vec3(1));
    EXPECT_EQ(b->GetTransform().LocalScale(), glm::vec3(1));
    EXPECT_EQ(a->GetTransform().LocalScale(), glm::vec3(0.5f));
    EXPECT_EQ(a1->GetTransform().LocalScale(), glm::vec3(1));
}

TEST_F(SceneTree, AddChildFromTemplateKeepsLocalPlacementAndRenames) {
    KwTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Fx");
    std::ofstream(dir.Path() / "Fx" / "Spark.json") << R"({"name":"Spark","position":[1,2,3]})";
    const std::filesystem::path previousRoot = Engine::Resources::Root();
    Engine::Resources::SetRoot(dir.Path());
    // The cache is cleared on both sides of the test, so that no template loaded under one
    // resource root is handed out under another.
    Engine::Templates::ClearCache();
    root->GetTransform().SetLocalPosition({10, 0, 0});

    const ObjectRef named = TransformExtension::AddChildFromTemplate(b->GetTransform(), "Fx/Spark", "Hit");
    // Without a name argument the object keeps the name from its template.
    const ObjectRef unnamed =
        TransformExtension::AddChildFromTemplate(b->GetTransform(), Engine::TemplateRef{"Fx/Spark"});
    Engine::ScopedLogCapture log;
    const ObjectRef missing = TransformExtension::AddChildFromTemplate(b->GetTransform(), "Fx/Nope", "X");
    // Restored before the first ASSERT. A failing one leaves the test at once, and the global root
    // would then still point to the temporary folder.
    Engine::Resources::SetRoot(previousRoot);
    Engine::Templates::ClearCache();

    ASSERT_TRUE(named);
    EXPECT_EQ(named->Name(), "Hit");
    EXPECT_EQ(named->GetTransform().Parent(), b);
    // The template's position is kept as a local one, even though the parent chain is shifted by
    // 10.
    EXPECT_EQ(named->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->Name(), "Spark");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(log.ContainsSubstring("Fx/Nope"));
    // The template that could not be found added no child, so there are two and not three.
    EXPECT_EQ(b->GetTransform().ChildCount(), 2);
}

// ---------------------------------------------------------------- lists, device

TEST(CUtils, NextAndPreviousWrapAround) {
    std::list<int> list{1, 2, 3};
    const auto first = list.begin();
    const auto last = std::prev(list.end());
    EXPECT_EQ(*CUtils::Next(list, first), 2);
    EXPECT_EQ(*CUtils::Next(list, last), 1);
    EXPECT_EQ(*CUtils::Previous(list, first), 3);
    EXPECT_EQ(*CUtils::Previous(list, last), 2);

    std::list<int> one{7};
    // A single element is its own neighbour on both sides.
    EXPECT_EQ(CUtils::Next(one, one.begin()), one.begin());
    EXPECT_EQ(CUtils::Previous(one, one.begin()), one.begin());
    std::list<int> none;
    // An empty list gives end(), which must not be dereferenced.
    EXPECT_EQ(CUtils::Next(none, none.begin()), none.end());
    EXPECT_EQ(CUtils::Previous(none, none.begin()), none.end());
}

TEST(CUtils, IsIpadByModelPrefix) {
    // Leading blanks and letter case do not matter, but the model has to begin with the word, so
    // "My iPad" does not count.
    const struct {
        const char* Model;
        bool Ipad;
    } cases[] = {
        {"iPad8,1", true},     {"  IPAD Pro ", true}, {"ipad", true},
        {"iPhone12,1", false}, {"", false},           {"My iPad", false},
    };
    for (const auto& c : cases) {
        Engine::Device::SetModel(c.Model);
        EXPECT_EQ(CUtils::IsIpad(), c.Ipad) << '"' << c.Model << '"';
    }
    // The model is global to the process; without the reset, later tests would see the last row's
    // value.
    Engine::Device::Reset();
}

// ---------------------------------------------------------------- clips, bodies

TEST(EngineExtension, ClipHelpersWorkOnTheDefaultClip) {
    Engine::World w;
    auto clip = w.CreateObject("anim")->AddComponent<Engine::ClipAnimation>();
    clip->Clips = {{"idle", 1.0f}, {"pop", 0.5f}};
    clip->DefaultClip = "pop";
    // Starts in the other clip, playing and near its end, so the helper has to change the clip,
    // the time and the playing state.
    clip->Play("idle");
    clip->SetNormalizedTime(0.9f);

    EngineExtension::MoveToNormalizedTime(*clip, 0.4f);
    EXPECT_EQ(clip->CurrentClip(), "pop");
    EXPECT_FLOAT_EQ(clip->NormalizedTime(), 0.4f);
    // The clip is held at that time like a still picture. PlayFromStart below sets it running
    // again from 0.
    EXPECT_FALSE(clip->IsPlaying());

    EngineExtension::PlayFromStart(*clip);
    EXPECT_TRUE(clip->Enabled());
    EXPECT_TRUE(clip->IsPlaying());
    EXPECT_EQ(clip->CurrentClip(), "pop");
    EXPECT_FLOAT_EQ(clip->NormalizedTime(), 0.0f);
}

TEST(EngineExtension, ExplosionPushesOnTwoDimensionalBodies) {
    Engine::World w;
    // The push ends one unit from the centre, even with 100 as the fourth argument: a body 3 units
    // away gets nothing. At the centre there is no direction to push in, so the body moves just
    // when a lift is given, and then straight up with the full 10.
    const struct {
        const char* Name;
        glm::vec3 Body;
        float Up;
        glm::vec2 Expected;
    } nearCases[] = {
        {"half a unit away", {0.5f, 0, 0}, 0, {5, 0}},
        {"beyond one unit", {3, 0, 0}, 0, {0, 0}},
        {"at the centre", {0, 0, 0}, 0, {0, 0}},
        {"at the centre with lift", {0, 0, 0}, 2, {0, 10}},
    };
    for (const auto& c : nearCases) {
        auto rb = w.CreateObject(c.Name)->AddComponent<Engine::Rigidbody2D>();
        rb->GetTransform().SetPosition(c.Body);
        EngineExtension::AddExplosionForce1(*rb, 10, {0, 0}, 100, c.Up, Engine::ForceMode::VelocityChange);
        // VelocityChange acts at once, so the velocity can be read without stepping the world.
        EXPECT_NEAR(rb->Velocity.x, c.Expected.x, 1e-5f) << c.Name;
        EXPECT_NEAR(rb->Velocity.y, c.Expected.y, 1e-5f) << c.Name;
    }

    // The radius form accumulates a force for the next fixed step.
    auto rb = w.CreateObject("far")->AddComponent<Engine::Rigidbody2D>();
    // Gravity is switched off so that the explosion alone accounts for the velocity.
    rb->GravityScale = 0;
    // Depth counts towards the distance: 3 and 4 give 5, half the radius of 10. The z share of the
    // push is then lost, since the body moves in two dimensions.
    rb->GetTransform().SetPosition({0, 3, 4});
    EngineExtension::AddExplosionForce(*rb, 60, {0, 0, 0}, 10);
    auto centred = w.CreateObject("centred")->AddComponent<Engine::Rigidbody2D>();
    centred->GravityScale = 0;
    // At the centre a lift of 5 acts like a blast from 5 units below: straight up, at half
    // strength for a radius of 10.
    EngineExtension::AddExplosionForce(*centred, 60, {0, 0, 0}, 10, 5);
    EngineExtension::AddExplosionForce(*centred, 60, {0, 0, 0}, 0, 5);  // no radius: no push
    // The fixed step is as long as the frame, so the accumulated force acts for 1/60 s, which is
    // where the divisions by 60 below come from.
    w.SetFixedDeltaTime(1.0 / 60);
    w.Step(1.0 / 60);
    // dir (0, .6, .8) x 60 x (1 - 5/10) = (0, 18) per second for 1/60 s.
    EXPECT_NEAR(rb->Velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(rb->Velocity.y, 18.0f / 60.0f, 1e-4f);
    // Only the lift: 60 x (1 - 5/10) = 30 per second.
    EXPECT_NEAR(centred->Velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centred->Velocity.y, 30.0f / 60.0f, 1e-4f);
    // Guards the two risky inputs, a body with no direction to the centre and a radius of 0. A
    // division by either would leave a NaN or an infinity in the velocity.
    EXPECT_TRUE(std::isfinite(centred->Velocity.x) && std::isfinite(centred->Velocity.y));
}

}  // namespace
