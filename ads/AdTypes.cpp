/*
 * Maps the enums to names and placement names back to values. Placement names double as keys in
 * the settings file, so changing one changes which entries are accepted there.
 */
#include "ads/AdTypes.h"

const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::Banner: return "Banner";
        case AdType::Interstitial: return "Interstitial";
        case AdType::RewardedVideo: return "RewardedVideo";
    }
    return "Unknown";
}

const char* AdPlacementName(AdPlacement placement) {
    switch (placement) {
        case AdPlacement::ReviveReward: return "ReviveReward";
        case AdPlacement::SkinReward: return "SkinReward";
        case AdPlacement::SkipReward: return "SkipReward";
        case AdPlacement::Parking: return "Parking";
        case AdPlacement::CoinReward: return "CoinReward";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

const char* AdvertiserName(Advertiser advertiser) {
    switch (advertiser) {
        case Advertiser::AdMob: return "AdMob";
        case Advertiser::VendorAd: return "VendorAd";
        case Advertiser::FBAd: return "FBAd";
    }
    return "Unknown";
}

std::optional<AdPlacement> ParseAdPlacement(std::string_view name) {
    // Comparing with AdPlacementName keeps both directions in step, but a new placement must be
    // added to this list too. The match is exact: "skipReward" gives nullopt.
    for (auto p : {AdPlacement::ReviveReward, AdPlacement::SkinReward, AdPlacement::SkipReward, AdPlacement::Parking,
                   AdPlacement::CoinReward})
        if (name == AdPlacementName(p)) return p;
    return std::nullopt;
}
