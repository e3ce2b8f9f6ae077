#pragma once
// The vocabulary of the advertising subsystem: kinds of advert, what a
// rewarded video is watched for, the ad networks, and the outcome callback.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class AdType : int32_t { Banner = 0, Interstitial = 1, RewardedVideo = 2 };

enum class AdPlacement : int32_t { ReviveReward = 0, SkinReward = 1, SkipReward = 2, Parking = 3, CoinReward = 4 };

enum class Advertiser : int32_t { AdMob = 0, VendorAd = 1, FBAd = 2 };

// Outcome of one request: isReqSucc when some network served the advert,
// isRewarded when the user earned the reward of a rewarded video.
using AdCallback = std::function<void(bool isReqSucc, bool isRewarded)>;

const char* AdTypeName(AdType type);
const char* AdPlacementName(AdPlacement placement);
const char* AdvertiserName(Advertiser advertiser);
// "SkipReward" -> SkipReward; nullopt for any other text.
std::optional<AdPlacement> ParseAdPlacement(std::string_view name);
