/*
 * Builds the set of local services for a run and puts it behind the engine's global access points.
 * The returned struct shares ownership of the analytics, ads and vibration objects, so scripts and
 * the trace reach the same instances the game uses. Uninstalling clears the global side only; a
 * LocalServices still held keeps its objects alive.
 */
#include "app/LocalServices.h"

#include "ads/AdSettings.h"
#include "platform/AdNetworks.h"
#include "platform/Analytics.h"
#include "platform/Social.h"
#include "platform/Store.h"
#include "platform/Vibration.h"
#include "platform/local/AnalyticsLocal.h"
#include "platform/local/HouseAds.h"
#include "platform/local/HouseAdsSdk.h"
#include "platform/local/LogStoreLauncher.h"
#include "platform/local/SocialLocal.h"
#include "platform/local/VibrationLog.h"

namespace App {

// The key is checked here, while the value may be anything, even empty. A default LocalServices
// has null pointers, hence the test for the service first.
std::string LocalServices::SetRemote(const std::string& key, const std::string& value) {
    if (!Analytics) return "no remote configuration service";
    if (key.empty()) return "remote: empty key";
    Analytics->Remote().SetOverride(key, value);
    return {};
}

std::string LocalServices::DeliverAdEvent(const std::string& network, const std::string& event) {
    if (!HouseAds) return "no ad stand-in";
    std::string error;
    if (!HouseAds->ScriptEvent(network, event, &error)) return error;
    return {};
}

LocalServices InstallLocalServices(Engine::World& world, const std::filesystem::path& dataDir,
                                   const std::vector<std::pair<std::string, std::string>>& remoteOverrides) {
    LocalServices s;
    s.Analytics = std::make_shared<Local::AnalyticsLocal>(dataDir);
    // Overrides go in before the service is installed, so code that reaches it through the engine
    // finds them already set.
    s.Analytics->Remote().ApplyOverrides(remoteOverrides);
    Engine::Analytics::Install(s.Analytics);
    Engine::Social::Install(std::make_shared<Local::SocialLocal>(Local::SocialLocal::LoadAppId()));
    s.Vibration = std::make_shared<Local::VibrationLog>();
    Engine::Vibration::InstallDevice(s.Vibration);
    Engine::IStoreLauncher::SetInstance(std::make_shared<Local::LogStoreLauncher>());

    // One ad object stands behind all three networks and the returned struct, so an event
    // delivered by a script arrives at the object the adapters were built with.
    s.HouseAds = std::make_shared<Local::HouseAds>(world);
    const AdSettings ids = AdSettings::Load();
    Engine::AdNetworks::Install(
        std::make_shared<Local::HouseAdsAdMob>(s.HouseAds), std::make_shared<Local::HouseAdsAudience>(s.HouseAds),
        std::make_shared<Local::HouseAdsVendor>(s.HouseAds, ids.Vendor.BannerPlacementId, ids.Vendor.VideoPlacementId));
    return s;
}

void UninstallLocalServices() {
    Engine::AdNetworks::Reset();
    Engine::Analytics::Install(nullptr);
    Engine::Social::Install(nullptr);
    Engine::Vibration::InstallDevice(nullptr);
    Engine::IStoreLauncher::SetInstance(nullptr);
}

}  // namespace App
