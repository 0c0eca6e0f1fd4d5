// ValidUtf8: the well-formedness test of UTF-8 text that regular-expression searches make once
// per subject. A pure function, safe from any thread.
#pragma once

#include <string_view>

namespace qv::rx {

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF),
// the same verdict as PCRE2's check, but quicker over runs of ASCII and three-byte Chinese text.
bool ValidUtf8(std::string_view s);

}  // namespace qv::rx
