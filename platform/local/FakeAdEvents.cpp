/*
 * Carries scripted events to their handlers and keeps the call log the fakes inherit. An event
 * runs at once, on a joined thread, or after a countdown that posts itself again for each frame
 * still to wait. Record is where a fake logs a call and, when the test asks for it, throws before
 * the caller can go on to change its state.
 */
#include "platform/local/FakeAdEvents.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/engine/World.h"

namespace Local {

const char* FakeAdFormatName(FakeAdFormat format) {
    switch (format) {
        case FakeAdFormat::Banner: return "banner";
        case FakeAdFormat::Interstitial: return "interstitial";
        case FakeAdFormat::Rewarded: return "rewarded";
    }
    return "?";
}

const char* FakeAdEventName(FakeAdEvent event) {
    switch (event) {
        case FakeAdEvent::Loaded: return "loaded";
        case FakeAdEvent::Failed: return "failed";
        case FakeAdEvent::Opened: return "opened";
        case FakeAdEvent::Closed: return "closed";
        case FakeAdEvent::Rewarded: return "rewarded";
        case FakeAdEvent::Shown: return "shown";
        case FakeAdEvent::Clicked: return "clicked";
    }
    return "?";
}

namespace {
struct Countdown {
    int Frames;
    bool OtherThread;
    std::function<void()> Fn;
    void operator()() {
        // With Frames 3, the first two runs lower it to 2 and 1 and post a copy carrying the
        // reduced count; the third reaches 0 and fires.
        if (--Frames > 0) {
            Engine::World::Current().Post(*this);
            return;
        }
        if (OtherThread) {
            // The join blocks this thread until the handler is done, so the handler must not wait
            // for a lock held here.
            std::thread t(Fn);
            t.join();
        } else {
            Fn();
        }
    }
};
}  // namespace

void DeliverFakeAdEvent(FakeAdWhen when, std::function<void()> fn) {
    if (when.Frames > 0) {
        Engine::World::Current().Post(Countdown{when.Frames, when.OtherThread, std::move(fn)});
        return;
    }
    if (when.OtherThread) {
        std::thread t(fn);
        t.join();
        return;
    }
    fn();
}

size_t FakeAdCallLog::Count(const std::string& prefix) const {
    // Matches only at the start of a line, so "rewarded#1" also counts the lines of "rewarded#10".
    return static_cast<size_t>(
        std::count_if(Calls.begin(), Calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

bool FakeAdCallLog::Has(const std::string& line) const {
    return std::find(Calls.begin(), Calls.end(), line) != Calls.end();
}

void FakeAdCallLog::Record(const std::string& line, const std::string& operation) {
    // Logged before the throw, so failed calls are counted too. ThrowOn is compared with the bare
    // operation, "Show", not with a line such as "interstitial#1.Show".
    Calls.push_back(line);
    if (std::find(ThrowOn.begin(), ThrowOn.end(), operation) != ThrowOn.end())
        throw std::runtime_error("fake SDK failure in " + operation);
}

}  // namespace Local
