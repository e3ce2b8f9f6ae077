#pragma once
// The outside services of the desktop and headless builds: the local
// stand-ins, chosen here once for the whole run (tests install fakes
// instead). Holds what the trace writer and the script runner talk to.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class World;
}
namespace Local {
class AnalyticsLocal;
class HouseAds;
class VibrationLog;
}  // namespace Local

namespace App {

struct LocalServices {
    std::shared_ptr<Local::AnalyticsLocal> Analytics;
    std::shared_ptr<Local::HouseAds> HouseAds;
    std::shared_ptr<Local::VibrationLog> Vibration;

    // "remote KEY VALUE" from a script. Empty on success, else the problem.
    std::string SetRemote(const std::string& key, const std::string& value);
    // "ad NETWORK EVENT" from a script. Empty on success, else the problem.
    std::string DeliverAdEvent(const std::string& network, const std::string& event);
};

// Installs every stand-in. Events and remote configuration live in dataDir
// (an empty path keeps them in a temporary folder for this run only).
LocalServices InstallLocalServices(Engine::World& world, const std::filesystem::path& dataDir,
                                   const std::vector<std::pair<std::string, std::string>>& remoteOverrides);

// Puts the null services back (tests, and the end of a run).
void UninstallLocalServices();

}  // namespace App
