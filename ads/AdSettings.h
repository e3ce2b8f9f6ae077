#pragma once
// The game's account identifiers with each ad network, read from the "ads"
// section of the settings resource ("settings"). A missing or malformed
// entry is reported by name and left empty; the network then simply serves
// nothing for it.
#include <map>
#include <string>

#include "ads/AdTypes.h"

struct AdSettings {
    struct AdMobIds {
        std::string AppId;
        std::string BannerUnitId;
        std::string InterstitialUnitId;
        std::map<AdPlacement, std::string> RewardedUnitIds;
    };
    struct AudienceIds {
        std::string BannerPlacementId;
        std::string InterstitialPlacementId;
        std::map<AdPlacement, std::string> RewardedPlacementIds;  // used on Android only
    };
    struct VendorIds {
        std::string GameIdAndroid;
        std::string GameIdOther;
        std::string BannerPlacementId;
        std::string VideoPlacementId;
        std::string RewardedPlacementId;  // the SkipReward video
    };
    AdMobIds AdMob;
    AudienceIds Audience;
    VendorIds Vendor;

    // Reads the settings resource; problems go to the warning log.
    static AdSettings Load();
    // Parses the text of a whole settings file.
    static AdSettings Parse(const std::string& text, const std::string& source);
};
