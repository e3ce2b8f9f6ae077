/*
 * Turns the settings text into a complete StoreSettings or nothing at all. Load fetches the
 * resource and does the logging, while Parse works on text alone and hands its fault back through
 * error.
 */
#include "framework/StoreSettings.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Resources.h"

std::optional<StoreSettings> StoreSettings::Parse(std::string_view json, std::string& error) {
    // With exceptions switched off, malformed text comes back as a discarded value instead of a
    // throw, so that has to be tested before any lookup.
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("store") || !root["store"].is_object()) {
        error = "no \"store\" section";
        return std::nullopt;
    }
    const auto& store = root["store"];
    StoreSettings settings;
    // The prefix is checked first and the first bad field ends the parse, so error names one field
    // even when both are wrong.
    for (auto [field, target] :
         {std::pair{"addressPrefix", &settings.AddressPrefix}, std::pair{"packageId", &settings.PackageId}}) {
        if (!store.contains(field) || !store[field].is_string() || store[field].get<std::string>().empty()) {
            error = std::string("\"store.") + field + "\" must be a non-empty string";
            return std::nullopt;
        }
        *target = store[field].get<std::string>();
    }
    return settings;
}

std::optional<StoreSettings> StoreSettings::Load() {
    const auto text = Engine::Resources::LoadText("settings");
    if (!text) {
        Engine::Log::Error("store settings: the settings resource is missing");
        return std::nullopt;
    }
    std::string error;
    auto settings = Parse(*text, error);
    if (!settings) Engine::Log::Error("store settings: settings file: " + error);
    return settings;
}
