// Secrets of the web layer: random bytes and tokens from OpenSSL's generator, and the one
// comparison of secrets (tokens, signatures, hashes) that takes the same time wherever two
// texts differ. The frame and the host use these and keep no generator or comparison of their own.
// Every function is safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::web {

// `n` random bytes (RAND_bytes); throws std::runtime_error when the generator fails.
std::string RandomBytes(std::size_t n);
// Lower-case hex text of `bytes`.
std::string ToHex(std::string_view bytes);
// `n` random bytes as lower-case hex text (2n characters): a session id, a one-time token.
std::string RandomHex(std::size_t n);
// True when `a` and `b` are equal; the time taken does not depend on where they
// differ, only on their lengths. Two empty texts are equal: a caller for whom an empty secret
// means "none" tests for it first.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace qv::web
