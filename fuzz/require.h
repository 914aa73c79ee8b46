#pragma once

// What a fuzz target does when an input breaks a promise: say which one and
// stop, so that libFuzzer keeps the input as a finding.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ivcurve::fuzz {

inline void Require(bool promiseKept, const char* promise) {
  if (promiseKept) return;
  std::fprintf(stderr, "promise broken: %s\n", promise);
  std::abort();
}

// The bytes of a fuzz input as text.
inline std::string_view AsText(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace ivcurve::fuzz
