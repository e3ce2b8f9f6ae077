// Stage files are data a designer edits by hand: whatever the bytes, the
// reader and the play-rule check answer without crashing, and a refusal
// always says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "puzzle/StageTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json root = nlohmann::json::parse(data, data + size, nullptr, false);
    if (root.is_discarded()) return 0;
    Knotwork::StageDesc stage;
    std::string error;
    if (!Knotwork::StageTemplate::Parse(root, "fuzz.json", stage, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    (void)Knotwork::StageTemplate::Validate(stage);
    return 0;
}
