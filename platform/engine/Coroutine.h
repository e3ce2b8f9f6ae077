#pragma once
// The standard coroutine header. emscripten's libc++ 13 has the same types
// only under std::experimental; naming them in std lets the routines compile
// there unchanged (clang finds the traits and handle through std).
#if defined(__EMSCRIPTEN__) && !__has_include(<coroutine>)
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#include <coroutine>
#endif
