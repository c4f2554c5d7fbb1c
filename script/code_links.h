// Clearing the input state after an error window, reached only once the
// input-state module declares ClearInput; until then nothing is cleared.
// This keeps the error reporter linkable while that module is being written.
#pragma once

#if __has_include("core/io_main.h")
#include "core/io_main.h"
#endif

namespace links {

template <class... A>
concept HasClearInput = requires(A&&... a) { ClearInput(static_cast<A&&>(a)...); };

template <class... A>
void LinkClearInput(A&&... a) {
  if constexpr (HasClearInput<A...>) ClearInput(static_cast<A&&>(a)...);
}

}  // namespace links
