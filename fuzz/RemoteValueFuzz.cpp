// Remote configuration values are text from a server: whatever arrives, the
// getter must give either the number the text spells exactly or the default,
// and never crash. The parse is checked against a slow reference that reads
// the rule directly (blanks around, one sign, digits, 32-bit range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/GAWrapper.h"
#include "framework/DecimalText.h"
#include "platform/Log.h"
#include "platform/local/FakeAnalytics.h"

namespace {

std::optional<int32_t> Reference(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    if (s.size() > 10) return std::nullopt;
    const int64_t magnitude = std::stoll(std::string(s));
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::shared_ptr<Local::FakeAnalytics> fake = [] {
        Engine::Log::SetEchoToStderr(false);
        auto f = std::make_shared<Local::FakeAnalytics>();
        f->SetReady(true);
        Engine::Analytics::Install(f);
        return f;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = Reference(text);
    if (DecimalText::ParseInt32(text) != expected) std::abort();

    fake->SetRemote("in_startlv", text);
    fake->ClearCalls();
    GAWrapper::ResetWarningsForTests();
    if (GAWrapper::InterstitialStartLevel() != (expected ? *expected : 3)) std::abort();
    if (GAWrapper::GetRemoteInt("in_startlv", -9) != (expected ? *expected : -9)) std::abort();
    return 0;
}
