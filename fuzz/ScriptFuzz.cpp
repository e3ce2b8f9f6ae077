// The play script reader takes text from users and tools: it must never
// crash, and it either accepts the text or names the line that is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    App::ScriptParseResult r = App::ParseScript(text, "fuzz");
    if (!r.Ok() && (r.Error.rfind("fuzz:", 0) != 0 || !r.Commands.empty())) std::abort();
    for (const auto& c : r.Commands)
        if (c.Line < 1) std::abort();
    return 0;
}
