/*
 * Turns the settings text into AdSettings and warns about each bad entry without giving up on the
 * rest. Parse goes from the root to the "ads" object and then to one section per network. Reader
 * checks each step and returns null for a section it cannot use, which the field readers then
 * skip. Values start empty and are written only after their check has passed.
 */
#include "ads/AdSettings.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

using nlohmann::json;

class Reader {
public:
    explicit Reader(std::string source) : m_source(std::move(source)) {}

    // The result points into the parsed document, so it is valid only while the root in Parse
    // lives. The path serves the warning alone: "ads." with "admob" is reported as "ads.admob".
    const json* Section(const json& parent, const std::string& path, const char* key) {
        auto it = parent.find(key);
        if (it == parent.end() || !it->is_object()) {
            Warn(path + key, "is missing or not an object");
            return nullptr;
        }
        return &*it;
    }

    void Text(const json* section, const std::string& path, const char* key, std::string& out) {
        // Section has already reported the missing section, so its fields stay quiet: one warning
        // stands for all five fields of "vendor".
        if (!section) return;
        auto it = section->find(key);
        if (it == section->end() || !it->is_string() || it->get<std::string>().empty()) {
            Warn(path + key, "is missing or not a non-empty text");
            return;
        }
        out = it->get<std::string>();
    }

    // Bad entries are dropped one by one and the good ones kept: {"SkipReward": "a", "Skip": "b",
    // "Parking": ""} fills SkipReward alone and gives two warnings.
    void Placements(const json* section, const std::string& path, const char* key,
                    std::map<AdPlacement, std::string>& out) {
        if (!section) return;
        auto it = section->find(key);
        if (it == section->end() || !it->is_object()) {
            Warn(path + key, "is missing or not an object");
            return;
        }
        for (auto& [name, value] : it->items()) {
            auto placement = ParseAdPlacement(name);
            if (!placement) {
                Warn(path + key + "." + name,
                     "is not a placement (ReviveReward, SkinReward, SkipReward, Parking, CoinReward)");
                continue;
            }
            if (!value.is_string() || value.get<std::string>().empty()) {
                Warn(path + key + "." + name, "is not a non-empty text");
                continue;
            }
            out[*placement] = value.get<std::string>();
        }
    }

    void Warn(const std::string& field, const std::string& what) {
        Engine::Log::Warning(m_source + ": ads setting \"" + field + "\" " + what);
    }

private:
    std::string m_source;
};

}  // namespace

AdSettings AdSettings::Parse(const std::string& text, const std::string& source) {
    AdSettings s;
    Reader r(source);
    // The false turns exceptions off, so malformed text comes back as a discarded value. Text such
    // as [1] is valid JSON and gets past the parser, which is why the object test is needed as
    // well.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        r.Warn("ads", "cannot be read: the file is not a JSON object");
        return s;
    }
    const json* ads = r.Section(root, "", "ads");
    if (!ads) return s;
    const json* admob = r.Section(*ads, "ads.", "admob");
    r.Text(admob, "ads.admob.", "appId", s.AdMob.AppId);
    r.Text(admob, "ads.admob.", "bannerUnitId", s.AdMob.BannerUnitId);
    r.Text(admob, "ads.admob.", "interstitialUnitId", s.AdMob.InterstitialUnitId);
    r.Placements(admob, "ads.admob.", "rewardedUnitIds", s.AdMob.RewardedUnitIds);
    const json* fbad = r.Section(*ads, "ads.", "fbad");
    r.Text(fbad, "ads.fbad.", "bannerPlacementId", s.Audience.BannerPlacementId);
    r.Text(fbad, "ads.fbad.", "interstitialPlacementId", s.Audience.InterstitialPlacementId);
    r.Placements(fbad, "ads.fbad.", "rewardedPlacementIds", s.Audience.RewardedPlacementIds);
    const json* vendor = r.Section(*ads, "ads.", "vendor");
    r.Text(vendor, "ads.vendor.", "gameIdAndroid", s.Vendor.GameIdAndroid);
    r.Text(vendor, "ads.vendor.", "gameIdOther", s.Vendor.GameIdOther);
    r.Text(vendor, "ads.vendor.", "bannerPlacementId", s.Vendor.BannerPlacementId);
    r.Text(vendor, "ads.vendor.", "videoPlacementId", s.Vendor.VideoPlacementId);
    r.Text(vendor, "ads.vendor.", "rewardedPlacementId", s.Vendor.RewardedPlacementId);
    return s;
}

AdSettings AdSettings::Load() {
    auto text = Engine::Resources::LoadText("settings");
    if (!text) {
        Engine::Log::Warning("ads settings: the resource \"settings\" cannot be read; no ad network ids");
        return AdSettings{};
    }
    return Parse(*text, "settings");
}
