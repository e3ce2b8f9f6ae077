#pragma once
// Every call the engine makes into game code (component steps, routines'
// callers, tweens, delayed calls, posted and per-step handlers) goes through
// CallOut: whatever it throws, a std::exception or anything else, is logged
// as "<what> failed: <reason>" and stops there, so one failing call never
// leaves a frame half run or the world stuck inside a frame.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Log.h"

namespace Engine {

// The reason an exception gives, or a plain note when it is not a
// std::exception.
inline std::string ExceptionText(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
    return "";
}

// False when fn threw (and the failure was logged).
template <class Fn>
bool CallOut(std::string_view what, Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        Log::Error(std::string(what) + " failed: " + ExceptionText(std::current_exception()));
        return false;
    }
}

}  // namespace Engine
