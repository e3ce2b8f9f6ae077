/*
 * Turns the settings text into five switches and keeps the result for later calls. Current() fills
 * the kept slot on demand, while Reload() and Use() empty or overwrite that same slot. Parse
 * starts with every switch on and changes one just for a boolean value, so faulty text leaves the
 * aids available.
 */
#include "framework/PlayAidSettings.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {
// An empty optional means nothing is loaded yet, which differs from loaded settings that equal the
// defaults.
std::optional<PlayAidSettings>& Kept() {
    static std::optional<PlayAidSettings> kept;
    return kept;
}
}  // namespace

PlayAidSettings PlayAidSettings::Parse(std::string_view json, std::string& error) {
    PlayAidSettings s;
    // The last argument turns exceptions off; bad syntax comes back as a discarded value, tested
    // next.
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return s;
    }
    if (!root.contains("playAids")) return s;
    const auto& aids = root["playAids"];
    if (!aids.is_object()) {
        error = "\"playAids\" must be an object";
        return s;
    }
    for (auto [key, target] :
         {std::pair{"undo", &s.Undo}, std::pair{"hint", &s.Hint}, std::pair{"levelSelect", &s.LevelSelect},
          std::pair{"daily", &s.Daily}, std::pair{"keyboard", &s.Keyboard}}) {
        if (!aids.contains(key)) continue;
        if (!aids[key].is_boolean()) {
            // The first bad key is the one reported: with "undo": 1 and "hint": "no", both stay on
            // and the error names undo.
            if (error.empty()) error = std::string("\"playAids.") + key + "\" must be true or false";
            continue;
        }
        *target = aids[key].get<bool>();
    }
    return s;
}

const PlayAidSettings& PlayAidSettings::Current() {
    auto& kept = Kept();
    if (!kept) {
        const auto text = Engine::Resources::LoadText("settings");
        std::string error;
        // A missing resource fills the slot too, so it is not looked up again until Reload().
        kept = text ? Parse(*text, error) : PlayAidSettings{};
        if (!error.empty()) Engine::Log::Warning("play aid settings: settings file: " + error);
    }
    return *kept;
}

void PlayAidSettings::Reload() { Kept().reset(); }

void PlayAidSettings::Use(const PlayAidSettings& settings) { Kept() = settings; }

std::string PlayAidSettings::SwitchedOff(std::string_view key) {
    const std::string what = key == "undo"          ? "undo is"
                             : key == "hint"        ? "hints are"
                             : key == "levelSelect" ? "the level select is"
                             : key == "keyboard"    ? "keyboard play is"
                             : key == "daily"       ? "the daily stage is"
                                                    : std::string(key) + " is";
    return what + " switched off (\"playAids." + std::string(key) + "\": false in the settings file)";
}
