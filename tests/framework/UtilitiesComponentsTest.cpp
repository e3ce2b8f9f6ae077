/*
 * Runs small framework components and the fade helpers inside an Engine::World that is stepped by
 * hand at 60 frames a second. A test builds an object, sets its fields, steps the world and asks
 * whether the ObjectRef still converts to true, which it stops doing once the object is destroyed.
 * Destruction waits for the end of a frame, so a step has to come between the trigger and the
 * check. Waiting is measured in unscaled time, which lets a test pause or slow the game clock and
 * still move on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/AnimationEvent.h"
#include "framework/AutoDesactive.h"
#include "framework/AutoDestroy.h"
#include "framework/CUtils.h"
#include "framework/FrameworkComponents.h"
#include "framework/TransformExtension.h"
#include "platform/Engine.h"

namespace {

using Engine::ObjectRef;
constexpr double kFrame = 1.0 / 60;

// Steps until `seconds` of real time have passed (a frame or so over, never under).
void StepFor(Engine::World& w, double seconds) {
    // Scaled time would not do here: at time scale 0 it stands still and the loop would never end.
    const double until = w.UnscaledTime() + seconds;
    while (w.UnscaledTime() < until) w.Step(kFrame);
}

TEST(AutoDesactive, InitCountsGameTimeUnlessTimeScaleIsIgnored) {
    const struct {
        bool IgnoreTimeScale;
        double TimeScale;
        bool GoneAfterDelay;
    } cases[] = {
        {false, 1.0, true},
        {false, 0.0, false},  // paused: game time stands still
        {true, 0.0, true},
        {false, 0.5, false},  // half speed: only half the delay has passed
    };
    for (const auto& c : cases) {
        Engine::World w;
        const ObjectRef fx = w.CreateObject("fx");
        auto a = fx->AddComponent<AutoDesactive>();
        a->Delay = 0.5f;
        a->IgnoreTimeScale = c.IgnoreTimeScale;
        w.SetTimeScale(c.TimeScale);
        w.Step(kFrame);
        a->Init();
        // 0.4 s is short of the 0.5 s delay, so the object must still be there in each row. The
        // next 0.2 s bring real time to about 0.6 s, but game time at half speed to about 0.3 s.
        StepFor(w, 0.4);
        EXPECT_TRUE(fx) << "ignore " << c.IgnoreTimeScale << ", scale " << c.TimeScale;
        StepFor(w, 0.2);
        EXPECT_EQ(!fx, c.GoneAfterDelay) << "ignore " << c.IgnoreTimeScale << ", scale " << c.TimeScale;
    }
}

TEST(AutoDesactive, WithoutInitItStays) {
    Engine::World w;
    const ObjectRef fx = w.CreateObject("fx");
    fx->AddComponent<AutoDesactive>();
    // Well past the default delay of 1 s, so the countdown cannot have begun by itself.
    StepFor(w, 3.0);
    EXPECT_TRUE(fx);
}

TEST(AutoDesactive, DismissalByAnimationEventAndByBeingSwitchedOff) {
    enum class Trigger { AnimId, AnimName, Desactive, DisableComponent };
    // The two animation triggers obey DismissByAnimEvent, the other two DismissWhenInvisible. Two
    // of the rows that keep the object set the opposite flag, to show that it has no say.
    const struct {
        const char* Name;
        Trigger How;
        bool ByAnimEvent, WhenInvisible;
        bool Gone;
    } cases[] = {
        {"anim id, flag set", Trigger::AnimId, true, false, true},
        {"anim id, flag clear", Trigger::AnimId, false, true, false},
        {"anim name, flag set", Trigger::AnimName, true, false, true},
        {"anim name, flag clear", Trigger::AnimName, false, false, false},
        {"deactivated, invisible dismisses", Trigger::Desactive, false, true, true},
        {"deactivated, kept", Trigger::Desactive, true, false, false},
        {"component disabled, invisible dismisses", Trigger::DisableComponent, false, true, true},
    };
    for (const auto& c : cases) {
        Engine::World w;
        const ObjectRef fx = w.CreateObject("fx");
        auto a = fx->AddComponent<AutoDesactive>();
        a->DismissByAnimEvent = c.ByAnimEvent;
        a->DismissWhenInvisible = c.WhenInvisible;
        w.Step(kFrame);
        switch (c.How) {
            case Trigger::AnimId: a->OnAnimationPlayFinished(3); break;
            case Trigger::AnimName: a->OnAnimationPlayFinished2("pop"); break;
            case Trigger::Desactive: a->Desactive(); break;
            case Trigger::DisableComponent: a->SetEnabled(false); break;
        }
        EXPECT_TRUE(fx) << c.Name << ": destruction waits for the end of the frame";
        w.Step(kFrame);
        EXPECT_EQ(!fx, c.Gone) << c.Name;
        // An object that was dismissed can no longer be asked. The one that was kept must at least
        // have been switched off.
        if (c.How == Trigger::Desactive && fx) {
            EXPECT_FALSE(fx->ActiveSelf()) << c.Name;
        }
    }
}

TEST(AutoDestroy, CountsItsDelayFromItsFirstFrameInGameTime) {
    Engine::World w;
    const ObjectRef fx = w.CreateObject("fx");
    fx->AddComponent<AutoDestroy>();  // default 0.3 s
    const ObjectRef dormant = w.CreateObject("dormant");
    dormant->AddComponent<AutoDestroy>();
    // Switched off before the first step, so its countdown has nothing to start from and it
    // outlives the other object.
    dormant->SetActive(false);  // never gets a first frame

    w.SetTimeScale(0.0);
    StepFor(w, 1.0);
    EXPECT_TRUE(fx) << "paused game time does not count";
    w.SetTimeScale(1.0);
    // Even with a frame of overshoot this is about 0.27 s, under the default 0.3 s. The next 0.1 s
    // carry it past.
    StepFor(w, 0.25);
    EXPECT_TRUE(fx);
    StepFor(w, 0.1);
    EXPECT_FALSE(fx);
    EXPECT_TRUE(dormant);
}

TEST(AutoDestroy, ZeroDelayGoesAfterTheFirstFrame) {
    Engine::World w;
    const ObjectRef fx = w.CreateObject("fx");
    fx->AddComponent<AutoDestroy>()->delay = 0.0f;
    w.Step(kFrame);
    // The first step gives the component its first frame; the second leaves room for the
    // destruction to take effect.
    w.Step(kFrame);
    EXPECT_FALSE(fx);
}

TEST(AnimationEvent, CallsSubscribersInOrderAndSurvivesChangesAndFailures) {
    Engine::World w;
    auto ev = w.CreateObject("anim")->AddComponent<AnimationEvent>();
    ev->OnAnimFinished();  // nobody listening: nothing happens

    std::vector<std::string> calls;
    // Declared ahead of the first subscriber, which captures it by reference and reads it when
    // called. By then it holds the real id.
    AnimationEvent::Callbacks::Id second = 0;
    ev->onAnimFinished.Subscribe([&] {
        calls.push_back("first");
        ev->onAnimFinished.Unsubscribe(second);  // removed before its turn
        // Subscribed in the middle of a call, so it has to wait for the next one, although it
        // counts as a subscriber at once.
        ev->onAnimFinished.Subscribe([&] { calls.push_back("late"); });
    });
    second = ev->onAnimFinished.Subscribe([&] { calls.push_back("second"); });
    ev->onAnimFinished.Subscribe([&] {
        calls.push_back("thrower");
        throw std::runtime_error("boom");
    });
    ev->onAnimFinished.Subscribe([&] { calls.push_back("last"); });

    Engine::ScopedLogCapture log;
    ev->OnAnimFinished();
    // "second" was removed before its turn, "late" came too late for this round, and the exception
    // from "thrower" did not stop "last".
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "thrower", "last"}));
    EXPECT_TRUE(log.ContainsSubstring("boom"));
    EXPECT_FALSE(ev->onAnimFinished.Unsubscribe(second));
    // "first", "thrower", "last" and "late" are left, which makes 4. The Unsubscribe above returns
    // false because the id was already gone.
    EXPECT_EQ(ev->onAnimFinished.Count(), 4u);
}

TEST(FrameworkComponents, TemplatesCreateThemWithTheirFields) {
    // Templates name their components by text, so the types have to be registered before the first
    // template is built.
    RegisterFrameworkComponents();
    Engine::World w;
    auto r = Engine::Templates::InstantiateJson(w, R"({"name":"Fx","components":[
        {"type":"AutoDesactive","fields":{"Delay":2.5,"IgnoreTimeScale":true,"DismissByAnimEvent":true,"DismissWhenInvisible":true}},
        {"type":"AutoDestroy","fields":{"delay":0.75}},
        {"type":"AnimationEvent"}]})",
                                                "Fx.json");
    ASSERT_TRUE(r) << r.Error;
    auto a = r.Root->GetComponent<AutoDesactive>();
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->Delay, 2.5f);
    EXPECT_TRUE(a->IgnoreTimeScale && a->DismissByAnimEvent && a->DismissWhenInvisible);
    auto d = r.Root->GetComponent<AutoDestroy>();
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->delay, 0.75f);
    EXPECT_TRUE(r.Root->GetComponent<AnimationEvent>());

    auto defaults = Engine::Templates::InstantiateJson(
        w, R"({"name":"Fx","components":[{"type":"AutoDesactive"},{"type":"AutoDestroy"}]})", "Plain.json");
    ASSERT_TRUE(defaults) << defaults.Error;
    EXPECT_FLOAT_EQ(defaults.Root->GetComponent<AutoDesactive>()->Delay, 1.0f);
    EXPECT_FLOAT_EQ(defaults.Root->GetComponent<AutoDestroy>()->delay, 0.3f);

    // Field names are case sensitive: AutoDesactive has Delay, AutoDestroy has delay. An unknown
    // field fails the whole template, and the error names the field.
    auto typo = Engine::Templates::InstantiateJson(
        w, R"({"name":"Fx","components":[{"type":"AutoDestroy","fields":{"Delay":1}}]})", "Typo.json");
    EXPECT_FALSE(typo);
    EXPECT_NE(typo.Error.find("Delay"), std::string::npos) << typo.Error;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- UI helpers

class Fader : public Engine::Component {};

TEST(CUtilsFade, StepsTheGroupOpacityInGameTimeAndLandsExactly) {
    Engine::World w;
    const ObjectRef screen = w.CreateObject("screen");
    auto group = screen->AddComponent<Engine::UIGroup>();
    auto owner = screen->AddComponent<Fader>();
    group->SetAlpha(1.0f);
    w.Step(kFrame);

    // StartRoutine runs the fade up to its first wait, so the opacity has already dropped before
    // the world takes another step.
    owner->StartRoutine(CUtils::FadeOut(group, 0.0f, 0.5f));
    float last = group->GetAlpha();
    EXPECT_LT(last, 1.0f) << "the first step runs at once";
    w.SetTimeScale(0.0);
    // Twice the length of the fade; if real time counted, it would be over by now.
    StepFor(w, 1.0);
    EXPECT_FLOAT_EQ(group->GetAlpha(), last) << "a paused game holds the fade";
    w.SetTimeScale(1.0);
    // Ten frames are about 0.17 s, a third of the fade, so the opacity falls at each step without
    // reaching 0.
    for (int i = 0; i < 10; ++i) {
        w.Step(kFrame);
        EXPECT_LT(group->GetAlpha(), last);
        last = group->GetAlpha();
    }
    EXPECT_GT(last, 0.0f);
    StepFor(w, 0.5);
    // An exact comparison: the fade has to end on the target value itself, not on a sum of steps
    // close to it. The routine must be gone as well.
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_EQ(w.RoutineCount(), 0u);

    // Zero duration: at once. A destroyed group ends the fade quietly.
    owner->StartRoutine(CUtils::FadeIn(group, 0.75f, 0.0f));
    EXPECT_EQ(group->GetAlpha(), 0.75f);
    owner->StartRoutine(CUtils::FadeIn(group, 0.0f, 1.0f));
    // The fade still has most of its second to go. The 0.1 s that follow are too short to finish
    // it, so the routine can end this early just by noticing that its group is gone.
    w.Destroy(group);
    StepFor(w, 0.1);
    EXPECT_EQ(w.RoutineCount(), 0u);
}

TEST(CUtilsFade, ImageOpacityAndAnchoredY) {
    Engine::World w;
    const ObjectRef o = w.CreateObject("ui");
    auto image = o->AddComponent<Engine::UIImage>();
    image->Color = {0.1f, 0.2f, 0.3f, 1.0f};
    CUtils::SetOpacity(*image, 0.4f);
    EXPECT_EQ(image->Color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));

    auto node = o->AddComponent<Engine::UINode>();
    node->AnchoredPosition = {5, 6};
    TransformExtension::SetAnchoredPosY(*node, 10);
    // Setting y to 10 and then shifting it by -3 gives 7, while x keeps its 5.
    TransformExtension::SetAnchoredPosYOffset(*node, -3);
    EXPECT_EQ(node->AnchoredPosition, glm::vec2(5, 7));
}

}  // namespace
