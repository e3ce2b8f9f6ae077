// Routines, delayed calls, tweens and the fixed step: what resumes when, in
// game time and real time, and what ends with its owner.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/Engine.h"
#include "platform/Tweening.h"

using namespace Engine;

namespace {

// Its routines write to Journal what resumed, some with the frame number, so a test can compare a
// whole order of events at once.
class Host : public Component {
public:
    std::vector<std::string> Journal;

    // Traced with steps of 1/60 s: it begins at frame 0 and NextFrame resumes it at 1. The wait of
    // 0.05 s ends at 4, where Child starts in the same frame. Child's two waits end at 6, and the
    // parent goes on in that frame too.
    Routine WaitKinds() {
        Journal.push_back("begin@" + std::to_string(GetWorld().FrameCount()));
        co_await NextFrame();
        Journal.push_back("next@" + std::to_string(GetWorld().FrameCount()));
        co_await Seconds(0.05);  // three frames of 1/60
        Journal.push_back("seconds@" + std::to_string(GetWorld().FrameCount()));
        co_await Child(2);
        Journal.push_back("child-done@" + std::to_string(GetWorld().FrameCount()));
    }

    Routine Child(int frames) {
        Journal.push_back("child@" + std::to_string(GetWorld().FrameCount()));
        for (int i = 0; i < frames; ++i) co_await NextFrame();
    }

    Routine GameTimeWait(double s) {
        co_await Seconds(s);
        Journal.push_back("game");
    }

    Routine RealTimeWait(double s) {
        co_await RealSeconds(s);
        Journal.push_back("real");
    }

    // The condition reads Flag through this, which relies on the routine ending with its
    // component.
    Routine UntilFlag() {
        co_await Until([this] { return Flag; });
        Journal.push_back("until@" + std::to_string(GetWorld().FrameCount()));
    }

    Routine Failing() {
        co_await NextFrame();
        throw std::runtime_error("routine blew up");
    }

    // The first tick comes inside StartRoutine and then one per frame, so n frames give n + 1
    // ticks while it runs.
    Routine Forever() {
        for (;;) {
            ++Ticks;
            co_await NextFrame();
        }
    }
    bool Flag = false;
    int Ticks = 0;
};

// One world with one Host on an object. H is declared after W, so the reference goes away before
// the world does.
struct Fixture {
    World W;
    Ref<Host> H;
    Fixture() { H = W.CreateObject("Host")->AddComponent<Host>(); }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) W.Step(dt);
    }
};

TEST(Routines, FirstStepAtOnceThenResumeAtTheirWaits) {
    Fixture f;
    f.H->StartRoutine(f.H->WaitKinds());
    // No frame has run yet: StartRoutine itself runs the routine up to its first wait.
    EXPECT_EQ(f.H->Journal, std::vector<std::string>{"begin@0"});
    f.Frames(8);
    EXPECT_EQ(f.H->Journal, (std::vector<std::string>{"begin@0", "next@1", "seconds@4", "child@4", "child-done@6"}));
    EXPECT_EQ(f.W.RoutineCount(), 0u);
}

TEST(Routines, TimeScaleZeroFreezesGameTimeNotRealTime) {
    Fixture f;
    f.W.SetTimeScale(0);
    f.H->StartRoutine(f.H->GameTimeWait(0.1));
    f.H->StartRoutine(f.H->RealTimeWait(0.1));
    // Twelve steps add up to 0.2 s of unscaled time, past the 0.1 s wait, while scaled time stands
    // still.
    f.Frames(12);
    EXPECT_EQ(f.H->Journal, std::vector<std::string>{"real"});
    f.W.SetTimeScale(1);
    // 0.1 s is six frames; the seventh leaves room for rounding.
    f.Frames(7);
    EXPECT_EQ(f.H->Journal, (std::vector<std::string>{"real", "game"}));
}

TEST(Routines, UntilIsCheckedFromTheNextFrame) {
    Fixture f;
    // Already true before the start, yet the routine must still wait for the first check in frame
    // 1.
    f.H->Flag = true;
    f.H->StartRoutine(f.H->UntilFlag());
    EXPECT_TRUE(f.H->Journal.empty());
    f.Frames(1);
    EXPECT_EQ(f.H->Journal, std::vector<std::string>{"until@1"});
}

TEST(Routines, EndWithTheirOwnerAndWhenTheObjectIsDeactivated) {
    Fixture f;
    f.H->StartRoutine(f.H->Forever());
    f.Frames(3);
    EXPECT_EQ(f.H->Ticks, 4);
    // Deactivation ends the routine, so Ticks stays at 4 (one at the start and three frames)
    // through the next three frames.
    f.H->Object().SetActive(false);
    f.Frames(3);
    EXPECT_EQ(f.H->Ticks, 4);
    f.H->Object().SetActive(true);
    f.H->StartRoutine(f.H->Forever());
    f.W.Destroy(f.H->ObjectHandle());
    f.Frames(1);
    // Destroy is a request carried out at the end of the frame, so one frame is needed before the
    // reference turns false.
    EXPECT_FALSE(f.H);
    EXPECT_EQ(f.W.RoutineCount(), 0u);
}

TEST(Routines, DoNotStartOnAnInactiveObject) {
    // Its routines ended when it was switched off; one asked for afterwards (a callback that
    // still reaches it) must not run its first step either, and none is left when it comes back.
    ScopedLogCapture log;
    Fixture f;
    f.H->Object().SetActive(false);
    // An id of 0 tells the caller that nothing was started.
    EXPECT_EQ(f.H->StartRoutine(f.H->Forever()), 0u);
    EXPECT_EQ(f.H->Ticks, 0);
    EXPECT_TRUE(log.ContainsSubstring("not started: the object is inactive"));
    f.H->Object().SetActive(true);
    f.Frames(3);
    EXPECT_EQ(f.H->Ticks, 0);
    EXPECT_EQ(f.W.RoutineCount(), 0u);
}

TEST(Routines, AFailureIsLoggedAndEndsOnlyThatRoutine) {
    ScopedLogCapture log;
    Fixture f;
    f.H->StartRoutine(f.H->Failing());
    // Started second, so the throw in frame 1 must not keep it from its turn: one tick at the
    // start plus three frames make 4.
    f.H->StartRoutine(f.H->Forever());
    f.Frames(3);
    EXPECT_TRUE(log.ContainsSubstring("routine blew up"));
    EXPECT_EQ(f.W.RoutineCount(), 1u);
    EXPECT_EQ(f.H->Ticks, 4);
}

TEST(Routines, StopByIdEndsIt) {
    Fixture f;
    RoutineId id = f.H->StartRoutine(f.H->Forever());
    f.Frames(1);
    f.H->StopRoutine(id);
    f.Frames(2);
    // One tick at the start and one in frame 1; the two frames after the stop add none.
    EXPECT_EQ(f.H->Ticks, 2);
}

TEST(DelayedCalls, OneShotRepeatingAndCancelledInGameTime) {
    Fixture f;
    std::vector<std::string> calls;
    // 0.05f is a hair more than 0.05, so three frames of 1/60 s fall just short and the call comes
    // in frame 4. The repeating call is due at 0, 0.1 and 0.2 s, counted from its schedule and not
    // from the frame it last ran in. 0.1f is also slightly high, which gives frames 1, 7 and 13.
    f.H->Invoke([&] { calls.push_back("once@" + std::to_string(f.W.FrameCount())); }, 0.05f);
    uint64_t rep =
        f.H->InvokeRepeating([&] { calls.push_back("rep@" + std::to_string(f.W.FrameCount())); }, 0.0f, 0.1f);
    // Would be due in frame 1, so it has to be cancelled before any frame runs.
    uint64_t gone = f.H->Invoke([&] { calls.push_back("cancelled"); }, 0.01f);
    f.H->CancelInvoke(gone);
    f.Frames(13);
    f.H->CancelInvoke(rep);
    // Long enough to show the cancel worked: the next repeat would have come in frame 19, and
    // these frames reach 23.
    f.Frames(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"rep@1", "once@4", "rep@7", "rep@13"}));
}

TEST(DelayedCalls, EndWithTheirOwner) {
    Fixture f;
    int n = 0;
    // Due at 0, 0.02 and 0.04 s, while the first three frames reach 0.017, 0.033 and 0.05 s, so
    // one call falls in each of them.
    f.H->InvokeRepeating([&] { ++n; }, 0.0f, 0.02f);
    f.Frames(2);
    f.W.Destroy(f.H->ObjectHandle());
    f.Frames(5);
    // The frame of the destroy request still runs its calls: the owner lives
    // until that frame ends.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(f.W.InvokeCount(), 0u);
}

TEST(Tweens, MoveWithDefaultEaseOutQuadAndCompleteOnce) {
    Fixture f;
    ObjectRef o = f.H->ObjectHandle();
    int completed = 0;
    Tweening::Move(o, {1, 0, 0}, 0.1f).OnComplete([&] { ++completed; });
    f.Frames(3);  // half way in time
    // Ease-out quad is 1 - (1 - t)^2, so half the time gives 0.75 of the way.
    EXPECT_NEAR(o->GetTransform().Position().x, Evaluate(Ease::OutQuad, 0.5f), 1e-4);
    EXPECT_GT(o->GetTransform().Position().x, 0.5f) << "ease-out runs ahead of linear";
    // Runs well past the end, so a completion that fired more than once would show in the count.
    f.Frames(10);
    EXPECT_FLOAT_EQ(o->GetTransform().Position().x, 1.0f);
    EXPECT_EQ(completed, 1);
}

TEST(Tweens, KillWithAndWithoutCompleting) {
    Fixture f;
    ObjectRef o = f.H->ObjectHandle();
    float alpha = 1.0f;
    int done = 0;
    Tween fade = Tweening::To(
        o, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 1.0f);
    fade.OnComplete([&] { ++done; });
    f.Frames(1);
    // Kill(false) stops the tween where it stands: alpha does not jump to its end value and the
    // callback does not run.
    fade.Kill(false);
    EXPECT_GT(alpha, 0.0f);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(fade.IsActive());

    Tween move = Tweening::Move(o, {0, 5, 0}, 1.0f).OnComplete([&] { ++done; });
    f.Frames(1);
    // Kill(true) jumps to the end position and runs the callback, although one frame of a
    // one-second move has passed.
    move.Kill(true);
    EXPECT_FLOAT_EQ(o->GetTransform().Position().y, 5.0f);
    EXPECT_EQ(done, 1);
    move.Kill(true);  // killing twice does nothing more
    EXPECT_EQ(done, 1);
}

TEST(Tweens, DieSilentlyWithTheirTarget) {
    Fixture f;
    ObjectRef o = f.W.CreateObject("T");
    int done = 0;
    Tweening::Move(o, {1, 1, 1}, 0.5f).OnComplete([&] { ++done; });
    f.W.Destroy(o);
    // One second, twice the tween's length, so a tween that outlived its target would have
    // completed by now.
    f.Frames(60);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(f.W.Tweens().ActiveCount(), 0u);
}

TEST(FixedStep, AccumulatesAndCapsStepsPerFrame) {
    World w;
    int steps = 0;
    w.AddFixedStepHandler([&](double dt) {
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60.0);
        ++steps;
    });
    // Four half-length frames add up to two fixed steps; the remainder is carried from frame to
    // frame.
    for (int i = 0; i < 4; ++i) w.Step(1.0 / 120.0);
    EXPECT_EQ(steps, 2);
    w.SetMaxFixedStepsPerFrame(3);
    w.Step(0.25);  // a hitch: 15 steps due, 3 taken, the rest dropped
    EXPECT_EQ(steps, 5);
    // One normal frame gives one step, which shows that the 12 steps dropped in the hitch are not
    // caught up later.
    w.Step(1.0 / 60.0);
    EXPECT_EQ(steps, 6);
    // Fixed steps follow scaled time, so a full second at scale 0 adds none.
    w.SetTimeScale(0);
    w.Step(1.0);
    EXPECT_EQ(steps, 6);
}

TEST(Posts, FromAnotherThreadRunOnTheNextFrame) {
    World w;
    std::atomic<int> ran{0};
    std::thread t([&] { w.Post([&] { ran = 1; }); });
    // Joining first makes sure the call is already queued, so the check for 0 shows that posting
    // does not run it.
    t.join();
    EXPECT_EQ(ran.load(), 0);
    w.Step(0.016);
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace

namespace {

// Whatever a call-out throws, a std::exception or not, it is logged and the
// frame runs to its end: later steps still run and the world leaves the frame.
TEST(CallOuts, AnyThrowIsLoggedAndTheFrameRunsToItsEnd) {
    // Install hooks a throwing function into one kind of call-out, and Logged is how that kind's
    // error line must begin.
    struct Case {
        const char* Name;
        std::function<void(World&, Ref<Host>, std::function<void()>)> Install;
        const char* Logged;  // start of the error line
    };
    const std::vector<Case> cases = {
        {"fixed step",
         [](World& w, Ref<Host>, std::function<void()> t) { w.AddFixedStepHandler([t](double) { t(); }); },
         "fixed step failed: "},
        {"end of frame", [](World& w, Ref<Host>, std::function<void()> t) { w.AddEndOfFrameHandler(t); },
         "end-of-frame step failed: "},
        {"delayed call", [](World&, Ref<Host> h, std::function<void()> t) { h->Invoke(t, 0.0); },
         "delayed call failed: "},
        {"posted call", [](World& w, Ref<Host>, std::function<void()> t) { w.Post(t); }, "event handler failed: "},
        {"tween",
         [](World& w, Ref<Host>, std::function<void()> t) {
             // With zero length the tween completes within the frames run below, which is what
             // triggers the throw.
             Tweening::Move(w.CreateObject("Moved"), {1, 1, 1}, 0.0f).OnComplete(t);
         },
         "tween"},
    };
    const std::vector<std::pair<std::string, std::function<void()>>> throws = {
        {"a std::exception", [] { throw std::runtime_error("boom"); }},
        {"an int", [] { throw 7; }},
    };
    for (const Case& c : cases)
        for (const auto& [kind, thrower] : throws) {
            SCOPED_TRACE(std::string(c.Name) + " throwing " + kind);
            // Made anew for each combination, so the first captured line belongs to this one.
            ScopedLogCapture log;
            Fixture f;
            c.Install(f.W, f.H, thrower);
            int laterSteps = 0;
            // Registered after the throwing function, so in the "end of frame" case it also shows
            // that one failing handler does not stop the next.
            f.W.AddEndOfFrameHandler([&] { ++laterSteps; });
            f.Frames(2);
            EXPECT_FALSE(f.W.InFrame());
            EXPECT_EQ(laterSteps, 2) << "the frame stopped at the throw";
            // At least one and not exactly one, since installed handlers can throw again in the
            // second frame. It also guards the access to Lines()[0].
            ASSERT_GE(log.Count(LogLevel::Error), 1u);
            // rfind with position 0 can match at the start alone, so this is a "starts with" test.
            EXPECT_EQ(log.Lines()[0].Text.rfind(c.Logged, 0), 0u) << log.Lines()[0].Text;
        }
}

}  // namespace

namespace {

// Each link, when destroyed, makes the next one and destroys it at once.
class ChainLink : public Component {
public:
    // Static because the links are separate objects sharing one count. The test sets both before
    // building the chain, since Left ends at -1 after a full run.
    static inline int Left = 0;
    static inline int Destroyed = 0;
    void OnDestroy() override {
        ++Destroyed;
        if (Left-- <= 0) return;
        ObjectRef next = GetWorld().CreateObject("Link");
        next->AddComponent<ChainLink>();
        GetWorld().Destroy(next);
    }
};

TEST(EndOfFrameDestroy, AChainLongerThanTheRoundCapFinishesNextFrameAndSaysSo) {
    ScopedLogCapture log;
    World w;
    // The first link plus 99 more make the 100 expected at the end.
    ChainLink::Left = 99;
    ChainLink::Destroyed = 0;
    ObjectRef first = w.CreateObject("Link");
    first->AddComponent<ChainLink>();
    w.Destroy(first);
    w.Step(1.0 / 60.0);
    // One link goes per round, so 64 rounds destroy 64. The 65th has been made and marked by then,
    // and is the one object the message reports as waiting.
    EXPECT_EQ(ChainLink::Destroyed, 64);
    EXPECT_TRUE(
        log.ContainsSubstring("destroy steps kept destroying more for 64 rounds; 1 objects and 0 components "
                              "wait for the next frame"));
    w.Step(1.0 / 60.0);
    EXPECT_EQ(ChainLink::Destroyed, 100);
    // The second frame has 36 links left, below the cap of 64, so no second warning is logged.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
