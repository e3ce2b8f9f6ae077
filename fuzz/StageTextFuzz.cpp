// The level tools' stage notation: parsing never crashes, a refusal names
// its line, and whatever parses prints back to text that parses the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/leveltools/StageText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = LevelTools::StageText::Parse(text);
    if (!r.Value) {
        if (r.Error.empty()) std::abort();
        return 0;
    }
    const std::string printed = LevelTools::StageText::Print(*r.Value);
    auto again = LevelTools::StageText::Parse(printed);
    if (!again.Value || LevelTools::StageText::Print(*again.Value) != printed) std::abort();
    return 0;
}
