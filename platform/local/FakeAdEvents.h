#pragma once
// Shared vocabulary of the scriptable ad SDK fakes used by tests: which
// advert an event is about, the event, and when it is delivered (now, at the
// start of a later frame as an SDK callback would arrive, or from another
// thread). Every fake records each call made on it as one text line.
#include <functional>
#include <string>
#include <vector>

namespace Local {

enum class FakeAdFormat { Banner, Interstitial, Rewarded };
enum class FakeAdEvent { Loaded, Failed, Opened, Closed, Rewarded, Shown, Clicked };

const char* FakeAdFormatName(FakeAdFormat format);
const char* FakeAdEventName(FakeAdEvent event);

struct FakeAdWhen {
    int Frames = 0;            // 0: now; n: at the start of the n-th next frame
    bool OtherThread = false;  // delivered from a thread of its own (joined)
    static FakeAdWhen Now() { return {}; }
    static FakeAdWhen Later(int frames) { return FakeAdWhen{frames, false}; }
    static FakeAdWhen FromThread(int frames = 0) { return FakeAdWhen{frames, true}; }
};

// Runs fn as the fake's SDK would: now, later (through the current world's
// post queue, one frame at a time) or on a thread of its own.
void DeliverFakeAdEvent(FakeAdWhen when, std::function<void()> fn);

class FakeAdCallLog {
public:
    std::vector<std::string> Calls;
    // Set to make the named operation (e.g. "Show") throw, as a broken SDK might.
    std::vector<std::string> ThrowOn;

    size_t Count(const std::string& prefix) const;
    bool Has(const std::string& line) const;

protected:
    void Record(const std::string& line, const std::string& operation);
};

}  // namespace Local
