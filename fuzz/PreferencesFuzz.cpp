// Feeds arbitrary bytes to the preferences-file reader. Whatever it accepts
// must survive a write and a second read unchanged, and the written text must
// be stable, or a save/load cycle would alter the player's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/FilePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Engine::FilePreferences;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::PreferenceEntries entries;
    std::string error;
    if (!FilePreferences::Parse(text, entries, error)) {
        if (error.empty()) std::abort();  // a refusal must say why
        return 0;
    }
    const std::string written = FilePreferences::Serialize(entries);
    Engine::PreferenceEntries again;
    if (!FilePreferences::Parse(written, again, error)) std::abort();
    if (!(again == entries)) std::abort();
    if (FilePreferences::Serialize(again) != written) std::abort();
    return 0;
}
