#pragma once
// The engine maker's ad network SDK, as far as the game uses it: one listener
// learns of every placement's readiness and of the end of every advert;
// placements are loaded, asked whether ready and shown by id.
//
// Threads: the SDK may call its listener on any thread. Listeners hand the
// calls to the main thread themselves.
#include <memory>
#include <string>

namespace Engine::VendorSdk {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

enum class BannerPosition { BottomCenter, TopCenter };

struct ShowOptions {};  // default options

class IListener {
public:
    virtual ~IListener() = default;
    virtual void OnAdsReady(const std::string& placementId) = 0;
    virtual void OnAdsDidError(const std::string& message) = 0;
    virtual void OnAdsDidStart(const std::string& placementId) = 0;
    virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class ISdk {
public:
    virtual ~ISdk() = default;
    virtual bool IsSupported() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // The SDK keeps the listener only while someone else owns it.
    virtual void AddListener(std::weak_ptr<IListener> listener) = 0;
    virtual void Load(const std::string& placementId) = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    virtual void Show(const std::string& placementId, const ShowOptions& options) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetBannerPosition(BannerPosition position) = 0;
    virtual void ShowBanner(const std::string& placementId) = 0;
};

}  // namespace Engine::VendorSdk
