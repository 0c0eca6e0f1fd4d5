// ErrorOf: runs a callable and tells which script error it raised, for tests that check error
// numbers ("Type mismatch" is 13). Other exceptions pass through. Header-only; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/vb/script_error.h"

namespace qv::testing {

// The number of the ScriptError that f raised, or nullopt when it raised none.
template <class F>
std::optional<int32_t> ErrorOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const vb::ScriptError& e) {
    return e.number();
  }
  return std::nullopt;
}

}  // namespace qv::testing
